#pragma once

class QWidget;

namespace orvek {

// The frame of every full-window update notice: the centred framed box. The
// caller owns the returned page; content becomes part of it.
QWidget* updateGate(QWidget* content);

}  // namespace orvek
