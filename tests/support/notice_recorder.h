#pragma once

#include "media/media_device.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

using Notices = std::vector<NotifyResult>;

// Records every notice a media device delivers, in order.
struct NoticeRecorder {
    explicit NoticeRecorder(MediaDevice& device) {
        device.OnNotify = [this, &device] { notices.push_back(device.NotifyValue()); };
    }
    // Handles the events queued so far, then hands out the notices they delivered.
    Notices deliver() {
        QCoreApplication::processEvents();
        return std::exchange(notices, {});
    }

    Notices notices;
};
