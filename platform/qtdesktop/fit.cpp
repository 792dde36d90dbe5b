// Whether the shown texts fit their widgets, and the report of it.
#include "fit.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>

#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "zrplatform/session.h"

namespace zrm::qtdesktop {
namespace {

// Measures whether the text of a label, button, box, group title or date picker fits the room its
// widget's style leaves, and writes the findings for each top-level window to a file in the
// session folder. report_text_fit walks the window's controls and asks shown_text_cut about each,
// which answers with an empty string or a sentence built by `over`. The finished report is
// compared with the last one written for that window, kept in reported(), and the file is replaced
// only when they differ. forget_text_fit drops both the entry and the file.
std::string size_text(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// Qt gives a pixel size of -1 for a font set in points, so the unit tells how the font was set:
// "Sans 13px" or "Sans 9.75pt".
std::string font_text(const QFont& f) {
    char size[32];
    if (f.pixelSize() > 0) std::snprintf(size, sizeof size, " %dpx", f.pixelSize());
    else std::snprintf(size, sizeof size, " %.2fpt", f.pointSizeF());
    return f.family().toStdString() + size;
}

// An exact fit counts as fitting: 80x15 in 80x20 gives "", while 81x15 gives "the label needs
// 81x15 on the screen in 80x20 (Sans 13px)".
std::string over(const char* what, QSize need, QSize room, const QFont& f) {
    if (need.width() <= room.width() && need.height() <= room.height()) return "";
    return std::string(what) + " needs " + size_text(need) + " on the screen in " + size_text(room) + " (" + font_text(f) + ")";
}

// Keeps spaces and line breaks of the text out of the space-separated report: "Hi" becomes 4869.
std::string hex(const std::string& s) {
    if (s.empty()) return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string report_path(HWND top) {
    return zrm::session_dir() + "/shown/" + std::to_string(reinterpret_cast<uintptr_t>(top));
}

std::map<HWND, std::string>& reported() {
    static std::map<HWND, std::string> last;  // GUI thread only
    return last;
}

}  // namespace

// `kind` must match the widget's real class, as the casts below are unchecked.
std::string shown_text_cut(QWidget* w, NativeKind kind) {
    if (!w) return "";
    QStyle* st = w->style();
    const QFontMetrics fm = w->fontMetrics();
    switch (kind) {
        case NativeKind::Label: {
            auto* l = static_cast<QLabel*>(w);
            if (l->text().isEmpty()) return "";
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            // With wrapping, long text grows in height within the room's width; without the flag
            // it would be measured as too wide.
            const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            return over("the label", fm.boundingRect(room, flags, l->text()).size(), room.size(), w->font());
        }
        case NativeKind::PushButton:
        case NativeKind::CheckBox:
        case NativeKind::RadioButton: {
            auto* b = static_cast<QAbstractButton*>(w);
            if (b->text().isEmpty()) return "";
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            const QStyle::SubElement e = kind == NativeKind::PushButton ? QStyle::SE_PushButtonContents
                                         : kind == NativeKind::CheckBox ? QStyle::SE_CheckBoxContents
                                                                         : QStyle::SE_RadioButtonContents;
            const QRect room = st->subElementRect(e, &o, b);
            const char* what = kind == NativeKind::PushButton ? "the button" : "the box's label";
            // The mnemonic's '&' takes no room: "&Save" is measured as "Save".
            return over(what, fm.size(Qt::TextShowMnemonic, b->text()), room.size(), w->font());
        }
        case NativeKind::GroupBox: {
            auto* g = static_cast<QGroupBox*>(w);
            if (g->title().isEmpty()) return "";
            QStyleOptionGroupBox o;
            o.initFrom(g);
            o.text = g->title();
            o.fontMetrics = fm;
            o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            // The style places the title from the option's text and metrics set above. In a group
            // 200 wide with its title at 9, the room is 200 - 2 * 9 = 182.
            const QRect title = st->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
            // Inside the frame's corners: as far from the right as from the left.
            const int room = g->width() - 2 * (title.left() - g->rect().left());
            return over("the group's title", fm.size(Qt::TextShowMnemonic, g->title()), QSize(room, g->height()), w->font());
        }
        case NativeKind::DateTime: {
            // The picker's text is drawn by a line edit inside it, so that child's text, margins
            // and font count.
            auto* field = w->findChild<QLineEdit*>();
            if (!field || field->text().isEmpty()) return "";
            QStyleOptionFrame o;
            o.initFrom(field);
            o.lineWidth = field->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, field) : 0;
            const QMargins m = field->textMargins();
            // The edit keeps two pixels each side, and the caret's pixel after the text.
            const QRect room = st->subElementRect(QStyle::SE_LineEditContents, &o, field)
                                   .adjusted(m.left() + 2, m.top(), -m.right() - 2, -m.bottom());
            const QFontMetrics ffm = field->fontMetrics();
            // Both heights are 0, so only the width decides.
            return over("the picker's text", QSize(ffm.horizontalAdvance(field->text()) + 1, 0), QSize(room.width(), 0),
                        field->font());
        }
        default:
            return "";
    }
}

void report_text_fit(HWND top, const NativeControls& natives, const std::vector<ControlState>& controls) {
    std::string out;
    for (const ControlState& s : controls) {
        QWidget* w = natives.widget(s.hwnd);
        switch (s.kind) {
            case NativeKind::Label: case NativeKind::PushButton: case NativeKind::CheckBox: case NativeKind::RadioButton:
            case NativeKind::GroupBox: case NativeKind::DateTime: break;
            default: continue;
        }
        if (!w) continue;
        const std::string cut = shown_text_cut(w, s.kind);
        // The cut comes last because it contains spaces. A fitting label may give "418 10 20 110
        // 40 4869 -".
        out += std::to_string(reinterpret_cast<uintptr_t>(s.hwnd)) + " " + std::to_string(s.rect.left) + " " +
               std::to_string(s.rect.top) + " " + std::to_string(s.rect.right) + " " + std::to_string(s.rect.bottom) + " " +
               hex(s.text) + " " + (cut.empty() ? "-" : cut) + "\n";
    }
    auto it = reported().find(top);
    if (it != reported().end() && it->second == out) return;
    // Written beside the target and renamed over it, so a reader finds the old report or the whole
    // new one.
    const std::string folder = zrm::session_dir() + "/shown", path = report_path(top), part = path + ".part";
    mkdir(folder.c_str(), 0700);
    FILE* f = std::fopen(part.c_str(), "w");
    if (!f) return;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose runs even after a short write, and it can itself report a failed flush.
    if (std::fclose(f) != 0 || !written || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return;
    }
    // Remembered only after the rename, so a failed write is tried again at the next call.
    reported()[top] = out;
}

void forget_text_fit(HWND top) {
    if (reported().erase(top)) std::remove(report_path(top).c_str());
}

}  // namespace zrm::qtdesktop
