#pragma once

#include <QIcon>
#include <functional>

// An icon that is made (read, drawn) only when it is first drawn or measured, and then answers as the made
// one does. For icons that are never missing: it is never null.
QIcon deferredIcon(std::function<QIcon()> make);
