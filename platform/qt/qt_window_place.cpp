/*
 * Finds the usable area of a window's screen and moves or grows the window to fit it. GrowToHold
 * resizes first and then passes the new frame through WorkAreaFor and PlaceWindowInside, so that a
 * window grown at the screen's edge is moved back.
 */
#include "platform/qt/qt_window_place.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "platform/window_place.h"

namespace vorelan {

QRect WorkAreaFor(const QRect& AFrame) {
  QScreen* screen = QGuiApplication::screenAt(AFrame.center());
  if (!screen) screen = QGuiApplication::screenAt(AFrame.topLeft());
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the frame counts as its own work area.
  return screen ? screen->availableGeometry() : AFrame;
}

void PlaceWindowInside(QWidget& AWindow, const QPoint& APlace, const QRect& AWorkArea) {
  // The frame's size: the window's own before the window system has framed it.
  const QSize frame = AWindow.frameGeometry().size();
  const TScreenRect placed =
      PlaceInside({APlace.x(), APlace.y(), frame.width(), frame.height()},
                  {AWorkArea.x(), AWorkArea.y(), AWorkArea.width(), AWorkArea.height()});
  // A window's position is its frame's.
  AWindow.move(placed.Left, placed.Top);
}

void GrowToHold(QWidget& AWindow, const QWidget& AChild, int AMargin) {
  const QRect child = AChild.geometry();
  // A child at x 200, 120 wide, with a margin of 10 needs 330: a window 300 wide grows to that,
  // one 400 wide stays.
  const int width = std::max(AWindow.width(), child.x() + child.width() + AMargin);
  const int height = std::max(AWindow.height(), child.y() + child.height() + AMargin);
  if (width == AWindow.width() && height == AWindow.height()) return;
  AWindow.resize(width, height);
  PlaceWindowInside(AWindow, AWindow.pos(), WorkAreaFor(AWindow.frameGeometry()));
}

}  // namespace vorelan
