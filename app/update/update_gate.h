#pragma once

class QWidget;

namespace orvek {

// The frame of every full-window update notice: the window's dark background
// with content in one framed box, at most 680 px wide, centred. The caller
// owns the returned page; content becomes part of it.
QWidget* updateGate(QWidget* content);

}  // namespace orvek
