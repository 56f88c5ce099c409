// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#include "TForm.h"

#include "FormLayout.h"
#include "ScaleFollower.h"
#include "WaylandSizeHints.h"
#include "WindowPlacement.h"

#include <QDynamicPropertyChangeEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

// Fits a stored layout to the screen and keeps it in place as the window changes size. Font
// settings that arrive before the first control are applied at once; Loaded then records the
// layout as stored and fits it to the room the placement gives. When the placement reports less
// room, the record is restored and fitted again. With AutoSize on, the fitted size is remembered,
// and later resizes shift the controls as a block.
TForm::TForm(int screenPpi, QWidget *parent)
    : QWidget(parent), m_screenPpi(screenPpi), m_placement(new WindowPlacement(*this))
{
    new ScaleFollower(*this);
    new WaylandSizeHints(*this);
}

TForm::~TForm() = default;

int TForm::ScreenPixelsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

TForm::TPosition TForm::Position() const
{
    return m_placement->Centred() ? poScreenCenter : poDesigned;
}

void TForm::setPosition(TPosition value)
{
    m_placement->SetCentred(value == poScreenCenter);
}

void TForm::Loaded()
{
    if (m_autoSize)
        m_placement->OfferFixedSize();
    // Taken before the first Fit, so that a later one starts from the stored values and not from
    // ones already scaled.
    m_stored = FormLayout::Store(*this);
    Fit(m_placement->Room());
    connect(m_placement, &WindowPlacement::Crowded, this, [this](const QSize &room) {
        FormLayout::Restore(*this, m_stored);
        // The restored controls no longer carry the shift recorded here; kept, it would be
        // subtracted from the next one.
        m_layoutAt = QPoint();
        Fit(room);
    });
}

void TForm::Fit(const QSize &room)
{
    const QSize client = FormLayout::Load(*this, {m_pixelsPerInch, m_textHeight, m_screenPpi, room});
    if (m_autoSize) {
        m_layoutSize = client;
        m_placement->KeepSize(client);
    }
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The size stays invalid until a fit with AutoSize on, so earlier resizes move nothing.
    if (m_layoutSize.isValid())
        PlaceLayout();
}

void TForm::PlaceLayout()
{
    const QSize room = size() - m_layoutSize;
    const QPoint at(std::max(room.width() / 2, 0), std::max(room.height() / 2, 0));
    // Only the difference from the last offset is applied: a 400 wide layout moves right by 100 in
    // a 600 wide window, then back by 50 when that shrinks to 500.
    const QPoint shift = at - m_layoutAt;
    if (shift.isNull())
        return;
    m_layoutAt = at;
    // Direct children only, since deeper ones move along with their parents.
    for (QWidget *control : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            control->move(control->pos() + shift);
}

bool TForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WindowActivate:
        emit OnActivate(this);
        break;
    case QEvent::DynamicPropertyChange:
        // The layout stores the window's settings before it makes the
        // controls: put them on as they come, so that the controls are made
        // and laid out in the window font once, not first in the default.
        if (static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName().startsWith("Font")
            && !findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            FormLayout::ApplyWindowSettings(*this, {m_pixelsPerInch, m_textHeight, m_screenPpi});
        break;
    default:
        break;
    }
    return handled;
}
