#pragma once

#include <QStringList>

// The root and every volume on a device (disks, sticks, cards) that is mounted now, in the order they were
// mounted: the volumes Qt's storage list gives (special mounts and empty file systems left out), read in
// one pass over the mount table.
QStringList mountedVolumeRoots();
