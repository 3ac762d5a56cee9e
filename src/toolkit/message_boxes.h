#pragma once

#include <string>

enum class AlertButtons { Ok, OkCancel };
enum class AlertResult { Ok, Cancel };

// The program's three message boxes. Texts are UTF-8 bytes. All are modal.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A notice: the text, one OK button, no icon, the executable's file name as caption.
    virtual void InfoBox(const std::string& text) = 0;
    // A question or warning with the given caption; OK is the default button. Closing the box
    // any other way than with OK answers Cancel.
    virtual AlertResult AlertBox(const std::string& text, const std::string& caption,
                                 AlertButtons buttons) = 0;
    // A failure that no handler handled: stop icon, caption "Tunedeck", the message and "。".
    virtual void ErrorBox(const std::string& message) = 0;
};
