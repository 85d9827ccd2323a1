/*
 * Builds the About dialog: a picture, the name, a subtitle, a version line, thanks, and a row of
 * links whose href is a short target name rather than an address. follow_link maps a target to a
 * page through web_pages, or for thirdparty opens the licence dialog, which shows a bundled HTML
 * page.
 */
#include "about_window.h"

#include "texts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace luma::widgets {

namespace {

// The maker's pages behind the links.
const QHash<QString, QString>& web_pages()
{
    // A function-local static, built once on first use. Its keys are the targets that follow_link
    // can open in the browser.
    static const QHash<QString, QString> pages{
        {QStringLiteral("documentation"), QStringLiteral("https://lumawell.invalid/docs")},
        {QStringLiteral("discord"), QStringLiteral("https://lumawell.invalid/chat")},
        {QStringLiteral("twitter"), QStringLiteral("https://lumawell.invalid/social")},
        {QStringLiteral("website"), QStringLiteral("https://lumawell.invalid/")},
    };
    return pages;
}

QString link(const QString& target, const QString& text)
{
    // The target goes into the href unescaped while the text is escaped; the targets are fixed
    // names used in this file.
    return QStringLiteral("<a href=\"%1\" style=\"color: rgb(42, 130, 218);\">%2</a>")
        .arg(target, text.toHtmlEscaped());
}

QLabel* centred(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent)
{
    // Removes the ampersands that mark the menu accelerator, so the menu text can serve as the
    // title.
    setWindowTitle(tr_text("Menu.Help.About").remove(u'&'));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(24, 24, 24, 24);
    QLabel* picture = centred({}, this);
    picture->setPixmap(QPixmap(QStringLiteral(":/luma/about.png")));
    layout->addWidget(picture);
    QLabel* name = centred(QStringLiteral("Lumawell"), this);
    QFont big = name->font();
    big.setPixelSize(50);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(centred(tr_args("AboutWindow.Subtitle.%1", {QStringLiteral("Ostrand")}), this));
    // The arguments are the build's version macro, a fixed word-size text, and the Qt version in
    // use at run time.
    layout->addWidget(centred(tr_args("AboutWindow.Version.%1.%2.%3",
                                      {QStringLiteral(LUMA_VERSION), QStringLiteral("64-bit"),
                                       QString::fromLatin1(qVersion())}),
                              this));
    layout->addWidget(centred(tr_text("AboutWindow.Thanks"), this));
    // Five links joined with a middle dot, all in one label.
    links_ = centred(QStringList{link(QStringLiteral("documentation"), tr_text("AboutWindow.Documentation")),
                                 link(QStringLiteral("discord"), tr_text("AboutWindow.Discord")),
                                 link(QStringLiteral("twitter"), tr_text("AboutWindow.Twitter")),
                                 link(QStringLiteral("thirdparty"), tr_text("AboutWindow.ThirdParty")),
                                 link(QStringLiteral("website"), QStringLiteral("lumawell.invalid"))}
                         .join(QStringLiteral(" · ")),
                     this);
    // Rich text makes the anchors clickable. Since the label does not open links itself, it emits
    // linkActivated with the target name.
    links_->setTextFormat(Qt::RichText);
    connect(links_, &QLabel::linkActivated, this, &AboutWindow::follow_link);
    layout->addWidget(links_);
}

void AboutWindow::follow_link(const QString& target)
{
    if (target == QStringLiteral("thirdparty")) {
        // A modal dialog on the stack; it is gone before follow_link returns.
        ThirdPartyWindow licences(this);
        licences.exec();
    } else if (web_pages().contains(target)) {
        QDesktopServices::openUrl(QUrl(web_pages().value(target)));
    }
}

ThirdPartyWindow::ThirdPartyWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr_args("ThirdPartyWindow.Title.%1", {QStringLiteral("Lumawell")}));
    resize(560, 480);
    auto* text = new QTextBrowser(this);
    // Links inside the licence page open in the system browser rather than in this viewer.
    text->setOpenExternalLinks(true);
    text->setSource(QUrl(QStringLiteral("qrc:/luma/thirdparty.html")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
}

} // namespace luma::widgets
