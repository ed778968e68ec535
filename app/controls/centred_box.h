#pragma once

class QWidget;

namespace orvek {

// A full-window page on the window's dark background with the content in one
// framed box, at most 680 px wide, centred: the frame of the update notices
// and of the identity-failed card. The caller owns the returned page; content
// becomes part of it.
QWidget* centredBox(QWidget* content);

}  // namespace orvek
