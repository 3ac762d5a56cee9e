#pragma once

#include "toolkit/message_boxes.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Message boxes that record every call and answer AlertBox from a queue (OK when the queue is empty).
class ScriptedBoxes : public MessageBoxes {
public:
    struct Call {
        std::string kind; // "info", "alert" or "error"
        std::string text;
        std::string caption;
        AlertButtons buttons = AlertButtons::Ok;
    };

    void InfoBox(const std::string& text) override;
    AlertResult AlertBox(const std::string& text, const std::string& caption, AlertButtons buttons) override;
    void ErrorBox(const std::string& message) override;

    std::vector<Call> calls;
    std::deque<AlertResult> answers;
    // Runs inside each box while it is "shown", as a modal loop would let events through.
    std::function<void()> whileShown;

    // The texts of all calls of one kind, in order.
    std::vector<std::string> texts(const std::string& kind) const;
};
