/*
 * Swaps Qt's message handler for the lifetime of a DisplayCheck: a fatal message ends the program,
 * others are stored and replayed at the end. The handler is a plain function, so its state is
 * global and only one check may live at a time.
 */
#include "desktop/display_check.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Owns copies, because the context's pointers need not outlive the handler call.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> heldMessages;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The only fatal message while the application object is made is the one that no platform could start.
void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, context.category, text});
        return;
    }
    std::fputs(isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")
                   ? "tunedeck: cannot open a display\n"
                   : "tunedeck: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n",
               stderr);
    // Ends at once, without running destructors or exit handlers while the application object is
    // half made.
    std::_Exit(1);
}

} // namespace

DisplayCheck::DisplayCheck() {
    previousHandler = qInstallMessageHandler(holdOrEnd);
}

DisplayCheck::~DisplayCheck() {
    // Restored before the loop, so a message logged during the replay is not added to the vector
    // being walked.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previousHandler != nullptr)
            previousHandler(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
}
