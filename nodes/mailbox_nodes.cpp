/*
 * Send and receive nodes over the process-wide Mailboxes table. A send node delivers each event to
 * every receiver of its mailbox name, then passes it on, and a receive node's subscription follows
 * the name typed on its page.
 */
#include "flow_nodes.h"

namespace luma::nodes {

namespace {

// "<key>" with the mailbox once the page has been built, else the kind's plain name.
void mailbox_name(char* buffer, const char* plain_key, const char* key,
                  const std::optional<QByteArray>& mailbox)
{
    if (!mailbox) {
        copy_to_buffer(tr(plain_key), buffer);
        return;
    }
    luma_tr* text = luma_plugin_tr_arg(host(), key);
    luma_tr_str(text, mailbox->constData());
    luma_tr_end_str(text, buffer);
}

} // namespace

void SendNode::name(char* buffer)
{
    // Before the first build the mailbox field has not been read, so the plain name is shown.
    mailbox_name(buffer, "SendNode.Name", "SendNode.Name.%1",
                 built_ ? std::optional(mailbox_) : std::nullopt);
}

void SendNode::build(luma_ui* ui)
{
    mailbox_ = lui_text(ui, "!mailbox", tr("SendNode.Mailbox"), "");
    built_ = true;
    refresh_name();
}

void SendNode::on_event(luma_event* event)
{
    // Every receiver gets its own copy before the event continues to the parent.
    Mailboxes::instance().deliver(mailbox_, event);
    to_parent(event);
}

ReceiveNode::~ReceiveNode() = default;

void ReceiveNode::name(char* buffer)
{
    // A receiver with no mailbox yet shows as the empty name.
    mailbox_name(buffer, "ReceiveNode.Name", "ReceiveNode.Name.%1",
                 built_ ? std::optional(subscription_.mailbox().value_or(QByteArray())) : std::nullopt);
}

void ReceiveNode::build(luma_ui* ui)
{
    subscription_.set_mailbox(QByteArray(lui_text(ui, "!mailbox", tr("ReceiveNode.Mailbox"), "")));
    built_ = true;
    refresh_name();
}

} // namespace luma::nodes
