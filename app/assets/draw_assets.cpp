// Draws the brand mark and the service pictures that are committed next to
// this file. Run through ./make-assets; the build itself never runs it.

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTextStream>
#include <cmath>

namespace {

// kAccent darkens the far end of the main glyph's fill, kAccentLight lightens the logo's start and
// the glyph's middle, and kBackground is the first fill of every service picture.
const QColor kAccent(0xFF, 0x69, 0x00);
const QColor kAccentLight(0xFF, 0x7A, 0x17);
const QColor kBackground(0x05, 0x06, 0x07);

// One service JPEG: its file name under services/, the ligature name of the large glyph, the small
// glyph names laid on the fixed spots (any beyond the spot count are skipped), the tint of the
// upper-left glow, and the seed that makes a rerun draw the same picture.
struct ServicePicture {
    const char* file;
    const char* mainIcon;
    QList<const char*> smallIcons;
    QColor coolGlow;
    quint32 seed;
};

QFont iconFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// addText at (0, 0) puts the baseline at y 0, so the outline's box sits above and beside the
// origin; moving by center minus the box's centre centres the visible glyph itself on center.
// Filling the path lets a gradient brush colour it.
void drawGlyph(QPainter& painter, const QString& family, const QString& name, QPointF center,
               int pixelSize, const QBrush& brush) {
    QPainterPath path;
    const QFont font = iconFont(family, pixelSize);
    path.addText(0, 0, font, name);
    const QRectF box = path.boundingRect();
    painter.fillPath(path.translated(center - box.center()), brush);
}

// The mark: a white ring, open at the upper right, with a dot at the opening.
void drawMark(QPainter& painter, QRectF square) {
    // For a 256 px square the radius is about 74.2 px and the pen about 28.2 px wide.
    const QPointF c = square.center();
    const qreal r = square.width() * 0.29;
    QPen ring(Qt::white, square.width() * 0.11, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    const QRectF arc(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: the arc runs
    // from 70° round to 360°, leaving the 0° to 70° gap at the upper right.
    painter.drawArc(arc, 70 * 16, 290 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1A, 0x0C, 0x02));
    // 45° is the middle of the gap; y is subtracted because screen y grows downwards, and the
    // dot's radius is 0.075 of the width (19.2 px at 256).
    const qreal angle = 45.0 * M_PI / 180.0;
    const QPointF dot(c.x() + r * std::cos(angle), c.y() - r * std::sin(angle));
    painter.drawEllipse(dot, square.width() * 0.075, square.width() * 0.075);
}

// The image starts transparent so the rounded corners stay see-through; the corner radius is 22%
// of the side, 56.32 px at 256.
QImage drawLogo(int size, bool roundCorners) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, kAccentLight.lighter(112));
    fill.setColorAt(1, QColor(0xD9, 0x4A, 0x00));
    QPainterPath shape;
    if (roundCorners) {
        shape.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    } else {
        shape.addRect(QRectF(0, 0, size, size));
    }
    painter.fillPath(shape, fill);
    drawMark(painter, QRectF(0, 0, size, size));
    return image;
}

QImage drawService(const ServicePicture& picture, const QString& family) {
    // Wide enough for the 188 px page banner, which shows a strip from the
    // middle; the subject stays inside that strip.
    const int w = 1600;
    const int h = 600;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), kBackground);

    // The warm glow is centred at (1248, 252) with radius 880; the cool one keeps the picture's
    // hue but its alpha is always forced to 120.
    QRadialGradient warm(QPointF(w * 0.78, h * 0.42), w * 0.55);
    warm.setColorAt(0, QColor(0xFF, 0x69, 0x00, 150));
    warm.setColorAt(1, Qt::transparent);
    painter.fillRect(image.rect(), warm);
    QRadialGradient cool(QPointF(w * 0.12, h * 0.1), w * 0.6);
    QColor coolCentre = picture.coolGlow;
    coolCentre.setAlpha(120);
    cool.setColorAt(0, coolCentre);
    cool.setColorAt(1, Qt::transparent);
    painter.fillRect(image.rect(), cool);

    // A faint grid gives the dark areas some texture.
    painter.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // A 40 px step gives 40 vertical and 15 horizontal lines.
    for (int x = 0; x < w; x += 40) {
        painter.drawLine(x, 0, x, h);
    }
    for (int y = 0; y < h; y += 40) {
        painter.drawLine(0, y, w, y);
    }

    // Bokeh positions, radii (20 to 109) and alphas (40 to 79) and then the small glyph sizes all
    // come from this one seeded sequence, so changing the bokeh count also changes the glyph
    // sizes.
    QRandomGenerator random(picture.seed);
    for (int i = 0; i < 14; ++i) {
        const QPointF at(random.bounded(w), random.bounded(h));
        const qreal radius = 20 + random.bounded(90);
        QRadialGradient bokeh(at, radius);
        bokeh.setColorAt(0, QColor(0xFF, 0x9A, 0x4A, 40 + random.bounded(40)));
        bokeh.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bokeh);
        painter.drawEllipse(at, radius, radius);
    }

    // Inside the middle band too, so the banner does not show them cut in half.
    const QList<QPointF> spots = {{w * 0.22, h * 0.36}, {w * 0.42, h * 0.62}, {w * 0.5, h * 0.34},
                                  {w * 0.93, h * 0.6},  {w * 0.06, h * 0.58}, {w * 0.33, h * 0.46}};
    // Stops at the shorter list; each picture here names six small glyphs for six spots.
    for (int i = 0; i < picture.smallIcons.size() && i < spots.size(); ++i) {
        drawGlyph(painter, family, QString::fromLatin1(picture.smallIcons[i]), spots[i],
                  70 + random.bounded(40), QColor(255, 255, 255, 38));
    }

    // Centre (1088, 300); the halo's radius, the glyph's pixel size and the 260 px gradient square
    // all match. The pen is still NoPen from the bokeh loop, so the halo has no outline.
    const QPointF centre(w * 0.68, h * 0.5);
    QRadialGradient halo(centre, 260);
    halo.setColorAt(0, QColor(0xFF, 0x7A, 0x17, 110));
    halo.setColorAt(1, Qt::transparent);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 260, 260);
    QLinearGradient glyphFill(centre.x() - 130, centre.y() - 130, centre.x() + 130,
                              centre.y() + 130);
    glyphFill.setColorAt(0, QColor(0xFF, 0xD2, 0xA8));
    glyphFill.setColorAt(0.5, kAccentLight);
    glyphFill.setColorAt(1, kAccent.darker(130));
    drawGlyph(painter, family, QString::fromLatin1(picture.mainIcon), centre, 260, glyphFill);
    return image;
}

}  // namespace

// A QGuiApplication must exist before fonts can be registered. Exit code 2 means wrong arguments,
// 1 a missing font or any failed save.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: draw_assets OUTPUT_DIR MATERIAL_ICONS_TTF\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A font that fails to load yields an id with no families, so value(0) is empty and the check
    // below catches it.
    const int fontId = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QString family = QFontDatabase::applicationFontFamilies(fontId).value(0);
    if (family.isEmpty()) {
        err << "cannot load the icon font\n";
        return 1;
    }

    const QList<ServicePicture> pictures = {
        {"computers.jpg",
         "computer",
         {"laptop", "memory", "mouse", "keyboard", "dns", "monitor"},
         QColor(0x2E, 0x6B, 0xFF),
         11},
        {"repair.jpg",
         "build",
         {"construction", "settings", "handyman", "memory", "bolt", "tune"},
         QColor(0x3A, 0x8D, 0xFF),
         23},
        {"networks.jpg",
         "lan",
         {"wifi", "router", "hub", "cloud", "dns", "cable"},
         QColor(0x1F, 0xB5, 0xC9),
         37},
        {"cartridges.jpg",
         "print",
         {"water_drop", "description", "palette", "print", "invert_colors", "article"},
         QColor(0x8A, 0x5C, 0xFF),
         41},
        {"cctv.jpg",
         "videocam",
         {"visibility", "security", "sensors", "lock", "camera", "shield"},
         QColor(0x2B, 0x9E, 0x6A),
         53},
    };
    // Writing "save(...) && ok" keeps every save running after one fails, while ok still remembers
    // the failure.
    bool ok = drawLogo(256, false).save(out + "/brand/orvek_logo.png");
    ok = drawLogo(256, true).save(out + "/brand/orvek_icon.png") && ok;
    for (const ServicePicture& picture : pictures) {
        // Pictures are written as JPEG at quality 82.
        ok = drawService(picture, family)
                 .save(out + "/services/" + QString::fromLatin1(picture.file), "JPG", 82) &&
             ok;
    }
    return ok ? 0 : 1;
}
