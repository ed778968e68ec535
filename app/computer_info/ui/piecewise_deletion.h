#pragma once

#include <QObject>
#include <QWidget>
#include <functional>

namespace orvek {

// Deletes a large widget tree a few widgets per event-loop turn, so that
// taking away a long description never holds the UI thread. The tree is
// hidden at once and left where it is: moving it to another parent would
// resend fonts and palettes to every widget in it, which costs as much as
// deleting it. finished runs when the last widget has gone; if owner goes
// first, the rest goes with it and finished does not run.
void deleteInPieces(QWidget* root, QObject* owner, std::function<void()> finished = {});

}  // namespace orvek
