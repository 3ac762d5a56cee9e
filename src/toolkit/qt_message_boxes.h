/*
 * Runs each box modally through QMessageBox; the answer of AlertBox is translated from the button
 * that exec returns.
 */
#pragma once

#include "toolkit/message_boxes.h"

#include <QMessageBox>

// The message boxes on Qt.
class QtMessageBoxes : public MessageBoxes {
public:
    void InfoBox(const std::string& text) override;
    AlertResult AlertBox(const std::string& text, const std::string& caption, AlertButtons buttons) override;
    void ErrorBox(const std::string& message) override;
};
