// Top-level Qt windows kept on the screen: placed inside the work area of
// their screen (PlaceInside, platform/window_place.h), and grown to hold a
// control that needs more room than the layout gave it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

namespace vorelan {

// The work area (the screen less its panels) of the screen AFrame is on: the
// one under its centre, else under its top-left corner, else the primary.
QRect WorkAreaFor(const QRect& AFrame);

// Moves the top-level AWindow's frame to APlace, then inside AWorkArea where
// it runs past it; its size is kept.
void PlaceWindowInside(QWidget& AWindow, const QPoint& APlace, const QRect& AWorkArea);

// Widens or heightens AWindow, where needed, to hold its child AChild and
// AMargin pixels right of and below it; the window then stays inside its
// screen's work area.
void GrowToHold(QWidget& AWindow, const QWidget& AChild, int AMargin);

}  // namespace vorelan
