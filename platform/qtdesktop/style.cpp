// The controls' style on a screen: Fusion's look with the window model's measures.
#include "style.h"

#include <QDateTimeEdit>
#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace zrm::qtdesktop {
namespace {

using namespace model_metrics;

// Gives Qt's controls the model's pixel measures while Fusion goes on painting nearly all of them.
// Each override answers for the parts whose size the model fixes and hands the rest to the base
// class, so a part not named here keeps Fusion's geometry. The rectangles come from the option's
// rect and the shared constants, and the style holds no state of its own. A plain group box is
// also painted here, from the same rectangles that layout queries get, so its frame and title stay
// where the layout expects them.
class ModelStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion object, so nothing here deletes it.
    ModelStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        switch (m) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight: return kBox;
            case PM_CheckBoxLabelSpacing:
            case PM_RadioButtonLabelSpacing: return kBoxGap;
            case PM_DefaultFrameWidth: return kEdge;
            default: return QProxyStyle::pixelMetric(m, o, w);
        }
    }

    QRect subElementRect(SubElement e, const QStyleOption* o, const QWidget* w) const override {
        switch (e) {
            case SE_PushButtonContents:
                // Three pixels go on each side: a 75 by 23 button leaves 69 by 17 for its text.
                return o->rect.adjusted(kButtonInner, kButtonInner, -kButtonInner, -kButtonInner);
            case SE_LineEditContents:
                // A framed edit keeps its edge; the fields inside combo boxes and pickers have none.
                if (auto* f = qstyleoption_cast<const QStyleOptionFrame*>(o); f && f->lineWidth > 0)
                    return o->rect.adjusted(kEdge, kEdge, -kEdge, -kEdge);
                return o->rect;
            default: return QProxyStyle::subElementRect(e, o, w);
        }
    }

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* o, SubControl sc, const QWidget* w) const override {
        const QRect r = o->rect;
        // Date-time pickers ask for combo box parts too, so the widget's class tells them apart.
        // With a null widget the cast gives null and the combo box measures apply.
        const bool picker = qobject_cast<const QDateTimeEdit*>(w) != nullptr;
        switch (cc) {
            case CC_ComboBox: {
                if (sc == SC_ComboBoxFrame || sc == SC_ComboBoxListBoxPopup) break;
                if (picker) {
                    // A one-pixel frame, the text from its third pixel, the button at the right.
                    const QRect button(r.right() - kPickerButton, r.top() + 1, kPickerButton, r.height() - 2);
                    // QRect's right() is the last pixel inside. In a picker 150 wide at 0 it is
                    // 149, so the button covers 133 to 148 and the field 1 to 132, leaving column
                    // 149 to the frame.
                    if (sc == SC_ComboBoxArrow) return button;
                    if (sc == SC_ComboBoxEditField) return QRect(r.left() + 1, r.top() + 1, button.left() - r.left() - 1, r.height() - 2);
                    break;
                }
                const QRect inner = r.adjusted(kEdge, kEdge, -kEdge, -kEdge);
                // The + 1 turns the inclusive right edge into an end: a box 100 wide has its inner
                // part at 2 to 97, and the button at 82 to 97.
                const QRect button(inner.right() + 1 - kComboButton, inner.top(), kComboButton, inner.height());
                if (sc == SC_ComboBoxArrow) return button;
                if (sc == SC_ComboBoxEditField) {
                    // The selection's text two pixels in: an edit keeps its own margin, the label gets one more.
                    auto* c = qstyleoption_cast<const QStyleOptionComboBox*>(o);
                    // An option of another type counts as not editable and gets the extra pixel.
                    const int in = c && c->editable ? 0 : 1;
                    return QRect(inner.left() + in, inner.top(), button.left() - inner.left() - in, inner.height());
                }
                break;
            }
            case CC_SpinBox: {
                // A time picker: its frame, the field and the up-down arrows at the right.
                if (sc == SC_SpinBoxFrame) break;
                const QRect buttons(r.right() - kPickerButton, r.top() + 1, kPickerButton, r.height() - 2);
                const int half = buttons.height() / 2;
                if (sc == SC_SpinBoxUp) return QRect(buttons.left(), buttons.top(), buttons.width(), half);
                // The lower arrow takes the odd pixel: 23 rows split into 11 above and 12 below,
                // with no gap between them.
                if (sc == SC_SpinBoxDown) return QRect(buttons.left(), buttons.top() + half, buttons.width(), buttons.height() - half);
                if (sc == SC_SpinBoxEditField) return QRect(r.left() + 1, r.top() + 1, buttons.left() - r.left() - 1, r.height() - 2);
                break;
            }
            case CC_GroupBox: {
                auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(o);
                // A checkable group box keeps Fusion's geometry. The drawing below makes the same
                // test, and the two must agree.
                if (!g || (g->subControls & SC_GroupBoxCheckBox)) break;
                const QFontMetrics& fm = g->fontMetrics;
                if (sc == SC_GroupBoxLabel) {
                    if (g->text.isEmpty()) return QRect();
                    return QRect(r.left() + kGroupTitle, r.top(), fm.size(Qt::TextShowMnemonic, g->text).width(), fm.height());
                }
                // With a font 16 pixels high the frame starts 8 down, through the middle of the
                // title, and the contents start at 16, clear of it.
                if (sc == SC_GroupBoxFrame) return r.adjusted(0, fm.height() / 2, 0, 0);
                if (sc == SC_GroupBoxContents) return r.adjusted(kEdge, fm.height(), -kEdge, -kEdge);
                break;
            }
            default: break;
        }
        return QProxyStyle::subControlRect(cc, o, sc, w);
    }

    // A group box as the model draws it: a sunken frame from half the title's
    // height down, and the title in the control's own font eight pixels in.
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p, const QWidget* w) const override {
        auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(o);
        if (cc != CC_GroupBox || !g || (g->subControls & SC_GroupBoxCheckBox) || (g->features & QStyleOptionFrame::Flat)) {
            QProxyStyle::drawComplexControl(cc, o, p, w);
            return;
        }
        const QRect frame = subControlRect(cc, o, SC_GroupBoxFrame, w);
        const QRect title = subControlRect(cc, o, SC_GroupBoxLabel, w);
        p->save();
        // The title's place, two pixels wider on either side, is cut out of the clip so that the
        // frame's top line breaks around the text.
        if (!title.isEmpty()) p->setClipRegion(QRegion(o->rect).subtracted(QRegion(title.adjusted(-2, 0, 2, 0))));
        const QColor shadow = o->palette.color(QPalette::Mid), light = o->palette.color(QPalette::Light);
        p->setPen(shadow);
        // An outline one pixel wide covers one column and row more than its rectangle. Taking off
        // two therefore ends the dark line one pixel inside the frame, and the light one, shifted
        // by one, ends on its last pixel.
        p->drawRect(frame.adjusted(0, 0, -2, -2));
        p->setPen(light);
        p->drawRect(frame.adjusted(1, 1, -1, -1));
        p->restore();
        // The text comes after restore(), since the clip set for the frame would hide it.
        if (!title.isEmpty())
            drawItemText(p, title, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, o->palette, o->state & State_Enabled,
                         g->text, QPalette::WindowText);
    }
};

}  // namespace

QStyle* make_model_style() { return new ModelStyle; }

}  // namespace zrm::qtdesktop
