#pragma once

#include <QObject>
#include <QWidget>

namespace orvek {

// Deletes a large widget tree a few widgets per event-loop turn, so that
// taking away a long description never holds the UI thread. The tree is
// hidden and taken out of its parent at once. What is left when owner goes
// is deleted with it; without an owner the tree is deleted at once.
void deleteInPieces(QWidget* root, QObject* owner);

}  // namespace orvek
