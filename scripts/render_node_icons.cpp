// Draws the built-in node kinds' icons into the folder given as argument, each at 32×32 and
// at 64×64 as "@2x", and, given a second argument, the about window's picture (128×128) there. Glyphs are paths only: the build machines may have no fonts.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

// Everything is drawn in a 32-unit square; glyphs keep within 6..26.
constexpr qreal line_width = 2.5;
// Stroke width for small inner details such as text lines and sound waves.
constexpr qreal detail_width = 2;
constexpr qreal gap = 1.5; // tile colour around a shape laid over another

// Tile colours; every entry in icons uses one of these.
constexpr QRgb source_colour = 0x2e9d57;
constexpr QRgb action_colour = 0x2f6fd6;
constexpr QRgb filter_colour = 0xcf8600;
constexpr QRgb operator_colour = 0x7d4fc9;
constexpr QRgb queue_colour = 0x128c8c;
constexpr QRgb generic_colour = 0x6b7280;

// Carries the painter and the flat tile colour, so each glyph function draws only white shapes and
// tile-coloured gaps.
class Glyph {
public:
    Glyph(QPainter& painter, QColor tile) : p_(painter), tile_(tile) {}

    // A white stroke; cut clears the tile around it first, so it reads over other strokes.
    void stroke(const QPainterPath& path, bool cut = false, qreal width = line_width) const
    {
        // The halo is gap wider on each side: for line_width 2.5 the tile-coloured stroke is 5.5
        // units across, leaving 1.5 units of tile around the white line.
        if (cut)
            draw(path, tile_, width + 2 * gap, false);
        draw(path, Qt::white, width, false);
    }

    // A white shape with slightly rounded corners.
    void fill(const QPainterPath& path, bool cut = false) const
    {
        // The white fill's 1-unit pen rounds the corners and grows the shape by 0.5; its 4-unit
        // halo leaves 1.5 units of tile past the white edge.
        if (cut)
            draw(path, tile_, 1 + 2 * gap, true);
        draw(path, Qt::white, 1, true);
    }

    // A tile-coloured line across white.
    void carve(const QPainterPath& path, qreal width) const { draw(path, tile_, width, false); }

private:
    // An unfilled draw sets an empty brush, so closed paths such as circles stay outlines.
    void draw(const QPainterPath& path, QColor colour, qreal width, bool filled) const
    {
        p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.setBrush(filled ? QBrush(colour) : QBrush());
        p_.drawPath(path);
    }

    QPainter& p_;
    QColor tile_;
};

// The points form one open subpath unless closed joins the last point back to the first.
QPainterPath polyline(std::initializer_list<QPointF> points, bool closed = false)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    if (closed)
        path.closeSubpath();
    return path;
}

// The two strokes of an arrowhead at tip, pointing at angle (degrees, counter-clockwise).
QPainterPath head(QPointF tip, qreal angle)
{
    // Each stroke leaves the tip 4.5 units long, pointing back along the direction and 45° to
    // either side; for angle 0 (pointing right) the ends lie at 135° and 225°, up-left and
    // down-left of the tip.
    const QPointF a = QLineF::fromPolar(4.5, angle + 180 - 45).translated(tip).p2();
    const QPointF b = QLineF::fromPolar(4.5, angle + 180 + 45).translated(tip).p2();
    return polyline({a, tip, b});
}

QPainterPath arrow(QPointF from, QPointF to)
{
    QPainterPath path = polyline({from, to});
    // QLineF::angle uses the same counter-clockwise convention as fromPolar in head(), so the head
    // lines up with the shaft.
    path.addPath(head(to, QLineF(from, to).angle()));
    return path;
}

QPainterPath rounded(QRectF rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// A page with a folded corner, left edge at x.
QPainterPath page(qreal x)
{
    // The outline is 14 units wide and 19 tall with a 5-unit cut corner; the second polyline draws
    // the fold's crease.
    QPainterPath path = polyline({{x, 6.5}, {x + 9, 6.5}, {x + 14, 11.5}, {x + 14, 25.5}, {x, 25.5}}, true);
    path.addPath(polyline({{x + 9, 6.5}, {x + 9, 11.5}, {x + 14, 11.5}}));
    return path;
}

// A regular polygon with n corners, the first at angle (degrees, clockwise from the right).
QPainterPath regular(QPointF centre, qreal radius, int n, qreal angle, qreal inner = 0)
{
    QPolygonF points;
    // With inner set, the points alternate between radius and inner, giving a star of n tips;
    // without it, n evenly spaced corners.
    const int steps = inner > 0 ? 2 * n : n;
    for (int i = 0; i < steps; ++i) {
        const qreal r = inner > 0 && i % 2 ? inner : radius;
        // The y axis points down, so plain cos and sin run clockwise on screen; angle -90 puts the
        // first corner straight up.
        const qreal a = (angle + 360.0 * i / steps) * M_PI / 180;
        points << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

void compare(const Glyph& g)
{
    // One filled polygon, 18 units wide at the top, narrowing to a stem whose foot slants from
    // 22.5 to 25.
    g.fill(polyline({{7, 8.5}, {25, 8.5}, {18.5, 16.5}, {18.5, 22.5}, {13.5, 25}, {13.5, 16.5}}, true));
}

void count(const Glyph& g)
{
    QPainterPath marks;
    for (qreal x : {9.5, 14.0, 18.5, 23.0})
        marks.addPath(polyline({{x, 8.5}, {x, 23.5}}));
    g.stroke(marks);
    // Cut so the diagonal keeps a tile-coloured gap where it crosses the four marks.
    g.stroke(polyline({{6.5, 20}, {25.5, 12}}), true);
}

void debounce(const Glyph& g)
{
    g.stroke(polyline({{9, 7}, {23, 7}}));
    g.stroke(polyline({{9, 25}, {23, 25}}));
    g.stroke(polyline({{11, 7}, {11, 10.5}, {15, 16}, {11, 21.5}, {11, 25}}));
    g.stroke(polyline({{21, 7}, {21, 10.5}, {17, 16}, {21, 21.5}, {21, 25}}));
    // A small filled triangle sits between the two bent lines, below their narrowest point at y
    // 16.
    g.fill(polyline({{13.5, 23}, {18.5, 23}, {16, 19.5}}, true));
}

void delay(const Glyph& g)
{
    // Circle with two hands joined at the centre.
    g.stroke(circle({16, 16}, 9.5));
    g.stroke(polyline({{16, 10.5}, {16, 16}, {20, 18.5}}));
}

void display(const Glyph& g)
{
    g.stroke(rounded({6.5, 7.5, 19, 14}, 2));
    g.stroke(polyline({{16, 21.5}, {16, 25}}));
    g.stroke(polyline({{11.5, 25}, {20.5, 25}}));
    // The two text lines use the thinner detail width, so they read as content inside the frame.
    g.stroke(polyline({{10.5, 12}, {21.5, 12}}), false, detail_width);
    g.stroke(polyline({{10.5, 16.5}, {17, 16.5}}), false, detail_width);
}

void evaluate(const Glyph& g)
{
    QPainterPath brace;
    brace.moveTo(12.5, 7);
    brace.quadTo(9.5, 7, 9.5, 10.5);
    brace.lineTo(9.5, 13.5);
    brace.quadTo(9.5, 16, 6.5, 16);
    brace.quadTo(9.5, 16, 9.5, 18.5);
    brace.lineTo(9.5, 21.5);
    brace.quadTo(9.5, 25, 12.5, 25);
    g.stroke(brace);
    // The transform maps x to 32 - x, so the left brace spanning x 6.5..12.5 reappears at
    // 19.5..25.5.
    g.stroke(QTransform(-1, 0, 0, 1, 32, 0).map(brace));
    g.fill(circle({16, 16}, 1.75));
}

void fork(const Glyph& g)
{
    // A stem from the left splits at x 11.5 into two branches, each ending in a right-pointing
    // head.
    g.stroke(polyline({{6, 16}, {11.5, 16}}));
    g.stroke(polyline({{11.5, 16}, {17, 9.5}, {25, 9.5}}));
    g.stroke(polyline({{11.5, 16}, {17, 22.5}, {25, 22.5}}));
    g.stroke(head({25, 9.5}, 0));
    g.stroke(head({25, 22.5}, 0));
}

void forward(const Glyph& g)
{
    g.stroke(rounded({14.5, 7.5, 11, 17}, 2.5));
    // Cut so the arrow's shaft stays separated from the rectangle's edge where it enters.
    g.stroke(arrow({6, 16}, {20.5, 16}), true);
}

void loop(const Glyph& g)
{
    const QRectF ring(7, 7, 18, 18);
    QPainterPath arc;
    arc.arcMoveTo(ring, 100);
    // A negative sweep runs clockwise, from 100° round to -190°, leaving a gap near the top.
    arc.arcTo(ring, 100, -290);
    g.stroke(arc);
    // For clockwise travel the tangent at the end is the end angle minus 90: 100 - 290 - 90 =
    // -280, which is where the head points.
    g.stroke(head(arc.currentPosition(), 100 - 290 - 90));
}

void custom(const Glyph& g)
{
    g.fill(polyline({{11, 8.5}, {11, 23.5}, {23.5, 16}}, true));
}

void file_changed(const Glyph& g)
{
    g.stroke(page(6.5));
    // With n 4, angle -90 and inner 1.75 this draws eight points: four tips of radius 6.5 starting
    // straight up, with the inner corners between them.
    g.fill(regular({21.5, 20.5}, 6.5, 4, -90, 1.75), true);
}

void hotkey(const Glyph& g)
{
    g.stroke(rounded({5.5, 8.5, 21, 15}, 2.5));
    QPainterPath keys;
    for (qreal y : {11.0, 15.0})
        for (qreal x : {9.0, 13.0, 17.0, 21.0})
            keys.addRect(x + 0.5, y + 0.5, 1, 1); // the fill's pen makes it 2×2
    g.fill(keys);
    g.stroke(polyline({{11, 20}, {21, 20}}), false, detail_width);
}

void rate_limit(const Glyph& g)
{
    const QRectF dial(6.5, 9.5, 19, 19);
    QPainterPath arc;
    arc.arcMoveTo(dial, 180);
    // From 180° with a -180 sweep, the arc runs clockwise over the top, from the left edge to the
    // right.
    arc.arcTo(dial, 180, -180);
    g.stroke(arc);
    // The needle runs 7 units from the dial's centre (16, 19) at 130°, toward the upper left.
    g.stroke(polyline({{16, 19}, QLineF::fromPolar(7, 130).translated(16, 19).p2()}));
    g.fill(circle({16, 19}, 2.25));
    g.stroke(polyline({{6.5, 23.5}, {25.5, 23.5}}));
}

void read_text(const Glyph& g)
{
    g.stroke(page(6));
    // Cut so the arrow stays distinct where it crosses the page's outline.
    g.stroke(arrow({13, 18.5}, {26, 18.5}), true);
}

void receive(const Glyph& g)
{
    g.stroke(polyline({{6.5, 17}, {6.5, 24.5}, {25.5, 24.5}, {25.5, 17}}));
    // The tray's top edge dips between x 11.5 and 20.5 to draw a slot.
    g.stroke(polyline({{6.5, 17}, {11.5, 17}, {13, 20}, {19, 20}, {20.5, 17}, {25.5, 17}}));
    g.stroke(arrow({16, 6}, {16, 15}));
}

void send(const Glyph& g)
{
    g.fill(polyline({{6, 14.5}, {26, 6.5}, {18.5, 25.5}, {14.5, 17.5}}, true));
    // A 1.5-wide tile-coloured line is cut across the filled shape from its inner corner.
    g.carve(polyline({{14.5, 17.5}, {22, 11}}), 1.5);
}

void sequential(const Glyph& g)
{
    for (qreal x : {6.5, 13.5, 20.5})
        g.fill(rounded({x, 8.5, 5, 7}, 1));
    g.stroke(arrow({6.5, 21.5}, {25.5, 21.5}));
}

void stop(const Glyph& g)
{
    // An offset of 22.5° puts flat edges at the top and bottom; the carved smaller octagon draws a
    // ring inside the white shape.
    g.fill(regular({16, 16}, 10, 8, 22.5));
    g.carve(regular({16, 16}, 7.5, 8, 22.5), 1.5);
}

void write_text(const Glyph& g)
{
    g.stroke(page(6));
    const QPainterPath pencil =
        polyline({{26.1, 13.1}, {19.1, 20.1}, {14.3, 21.7}, {15.9, 16.9}, {22.9, 9.9}}, true);
    // The pencil's halo separates it from the page outline beneath.
    g.fill(pencil, true);
    // Carves the line that marks off the pencil's tip.
    g.carve(polyline({{19.1, 20.1}, {15.9, 16.9}}), 1.25);
}

// A loudspeaker facing right, its cone ending at x = 15.
QPainterPath speaker()
{
    // The box runs from x 6.5 to 10 and the cone widens from y 12.5..19.5 to 8..24 at x 15.
    return polyline({{6.5, 12.5}, {10, 12.5}, {15, 8}, {15, 24}, {10, 19.5}, {6.5, 19.5}}, true);
}

void play_sound(const Glyph& g)
{
    g.fill(speaker());
    for (qreal radius : {4.5, 9.0}) {
        // Both rings are centred on the cone's end at (15, 16), so the waves spread from it.
        const QRectF ring(15 - radius, 16 - radius, 2 * radius, 2 * radius);
        QPainterPath arc;
        arc.arcMoveTo(ring, 45);
        // Each arc runs clockwise from 45° to -45°, the quarter facing right.
        arc.arcTo(ring, 45, -90);
        g.stroke(arc, false, detail_width);
    }
}

void stop_sounds(const Glyph& g)
{
    g.fill(speaker());
    g.stroke(polyline({{18.5, 12.5}, {25.5, 19.5}}));
    g.stroke(polyline({{25.5, 12.5}, {18.5, 19.5}}));
}

void speak(const Glyph& g)
{
    g.stroke(polyline({{9, 7.5}, {23, 7.5}, {26, 10.5}, {26, 19.5}, {23, 22.5}, {14, 22.5}, {9, 26},
                       {9, 22.5}, {6, 19.5}, {6, 10.5}}, true));
    QPainterPath bars;
    // Three bars at x 11.5, 16 and 20.5, each centred on y 15.
    const qreal heights[] = {3, 7, 4.5};
    for (int i = 0; i < 3; ++i) {
        const qreal x = 11.5 + 4.5 * i;
        bars.addPath(polyline({{x, 15 - heights[i] / 2}, {x, 15 + heights[i] / 2}}));
    }
    g.stroke(bars, false, detail_width);
}

void web_request(const Glyph& g)
{
    g.stroke(circle({16, 16}, 9.5));
    QPainterPath lines;
    lines.addEllipse(QPointF(16, 16), 4, 9.5);
    lines.addPath(polyline({{6.5, 16}, {25.5, 16}}));
    lines.addPath(polyline({{8, 11}, {24, 11}}));
    lines.addPath(polyline({{8, 21}, {24, 21}}));
    // The meridian ellipse and the three latitude lines use a 1.5 stroke, thinner than the 2.5
    // outline.
    g.stroke(lines, false, 1.5);
}

void run_program(const Glyph& g)
{
    g.stroke(rounded({5.5, 7.5, 21, 17}, 2.5));
    g.stroke(polyline({{10, 12.5}, {13.5, 16}, {10, 19.5}}), false, detail_width);
    g.stroke(polyline({{16, 19.5}, {22, 19.5}}), false, detail_width);
}

void generic(const Glyph& g)
{
    // A square with a short lead on each side, used for node kinds without a glyph of their own.
    g.stroke(rounded({10.5, 10.5, 11, 11}, 2));
    g.stroke(polyline({{6, 16}, {10.5, 16}}));
    g.stroke(polyline({{21.5, 16}, {26, 16}}));
}

// The program's mark: one source branching into a chain of nodes.
void mark(const Glyph& g)
{
    // A filled dot feeding a line that splits into two rounded boxes.
    g.fill(circle({9, 16}, 3));
    g.stroke(polyline({{12, 16}, {15.5, 16}}));
    g.stroke(polyline({{15.5, 16}, {18.5, 10}, {21, 10}}));
    g.stroke(polyline({{15.5, 16}, {18.5, 22}, {21, 22}}));
    g.stroke(rounded({21, 7.5, 5, 5}, 1.5));
    g.stroke(rounded({21, 19.5, 5, 5}, 1.5));
}

// name becomes the output file name; tile picks the background and the halo colour; draw paints
// the white glyph on top.
struct Icon {
    const char* name;
    QRgb tile;
    void (*draw)(const Glyph&);
};

const Icon icons[] = {
    {"compare", filter_colour, compare},
    {"count", operator_colour, count},
    {"debounce", queue_colour, debounce},
    {"delay", queue_colour, delay},
    {"display", action_colour, display},
    {"evaluate", operator_colour, evaluate},
    {"fork", operator_colour, fork},
    {"forward", action_colour, forward},
    {"loop", operator_colour, loop},
    {"custom", source_colour, custom},
    {"file_changed", source_colour, file_changed},
    {"hotkey", source_colour, hotkey},
    {"rate_limit", queue_colour, rate_limit},
    {"read_text", operator_colour, read_text},
    {"receive", source_colour, receive},
    {"send", action_colour, send},
    {"sequential", queue_colour, sequential},
    {"stop", operator_colour, stop},
    {"write_text", action_colour, write_text},
    {"play_sound", action_colour, play_sound},
    {"stop_sounds", action_colour, stop_sounds},
    {"speak", action_colour, speak},
    {"web_request", action_colour, web_request},
    {"run_program", action_colour, run_program},
    {"generic", generic_colour, generic},
};

// Rendered only when a second argument is given, at scale 4, giving 128×128.
const Icon about_picture{"about", action_colour, mark};

// All drawing is in 32-unit coordinates; painter.scale maps them to 32 × scale pixels.
QImage render(const Icon& icon, int scale)
{
    QImage image(32 * scale, 32 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QColor tile(icon.tile);
    // The gradient spans y 1 to 31, the tile's own height, from slightly lighter to slightly
    // darker than the tile colour.
    QLinearGradient shade(0, 1, 0, 31);
    shade.setColorAt(0, tile.lighter(112));
    shade.setColorAt(1, tile.darker(108));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    // The 30-unit tile leaves a transparent 1-unit margin on every side.
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6.5, 6.5);
    // Glyph gets the flat tile colour, not the gradient, so its halos match the tile only
    // approximately.
    icon.draw(Glyph(painter, tile));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication exists, so the program needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Usage errors exit with 2; failures to create the folder or write a file exit with 1.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: render_node_icons <output folder> [<about picture file>]\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder and any missing parents, and succeeds if it already exists.
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const Icon& icon : icons) {
        for (int scale : {1, 2}) {
            const QString file = QString::fromLatin1(icon.name) + (scale == 2 ? "@2x.png" : ".png");
            // The first file that cannot be written stops the run, leaving later icons unwritten.
            if (!render(icon, scale).save(folder.filePath(file))) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(file)));
                return 1;
            }
        }
    }
    // The about picture is saved under the exact path given, not inside the output folder.
    if (argc == 3 && !render(about_picture, 4).save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
