// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TRadioGroup.h"

#include "FormScaling.h"

#include <QButtonGroup>
#include <QEvent>
#include <QImageReader>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The picture Fusion frames a group box with, read as the PNG it is: the
// style loads it by file name, and a reader left to guess the format loads
// every image format plugin to ask it first, which costs more than all the
// rest of the box at start-up.
const QPixmap &FusionFrame()
{
    static const QPixmap frame = [] {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }();
    return frame;
}

} // namespace

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), m_buttons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0, 0, 0);
    layout->setSpacing(0);
    // A button's toggling on is the one moment the selection moves, whether
    // by a click or by an arrow key; a click on the selected button toggles nothing.
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        UpdateTabStops();
        if (checked && !m_selecting)
            emit OnClick(this);
    });
}

void TRadioGroup::setItems(const QStringList &items)
{
    const int index = ItemIndex();
    for (QAbstractButton *button : m_buttons->buttons())
        delete button;
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        // Each button takes an even share of the height, whatever its own hint.
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        m_buttons->addButton(button, i);
        layout()->addWidget(button);
    }
    Select(index);
    UpdateTabStops();
    UpdateItemHeights();
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->buttons().isEmpty() ? m_itemIndex : m_buttons->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    m_itemIndex = index;
    Select(index);
}

QAbstractButton *TRadioGroup::Button(int index) const
{
    return m_buttons->button(index);
}

void TRadioGroup::Select(int index)
{
    if (m_buttons->buttons().isEmpty())
        return;
    m_selecting = true;
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton *checked = m_buttons->checkedButton()) {
        // An exclusive group lets no button go unchecked.
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
    m_selecting = false;
}

void TRadioGroup::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 && !FusionFrame().isNull()) {
        // The frame as Fusion draws it: 3 pixels down, and below the
        // caption's line if there is one.
        const int line = std::max(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight), option.fontMetrics.height());
        const int top = (isCheckable() || !title().isEmpty() ? line : 0) + 3;
        const QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
        qDrawBorderPixmap(&painter, frame.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), FusionFrame());
        option.subControls &= ~QStyle::SC_GroupBoxFrame;
    }
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void TRadioGroup::UpdateTabStops()
{
    // Tab reaches the selected item only (the first while none is selected);
    // the arrow keys move between the items.
    const int selected = qMax(m_buttons->checkedId(), 0);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setFocusPolicy(m_buttons->id(button) == selected ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateItemHeights();
}

void TRadioGroup::UpdateItemHeights()
{
    for (QAbstractButton *button : m_buttons->buttons()) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int circle = button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, button);
        const QFontMetrics metrics(button->font());
        const int line = FormScaling::LineHeight(metrics.ascent(), QFontMetricsF(button->font()).descent(), button->devicePixelRatioF());
        button->setMinimumHeight(qMax(circle, line));
    }
}
