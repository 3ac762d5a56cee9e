/*
 * Each call is recorded before whileShown runs, so the hook already finds the box in progress at
 * the back of `calls`.
 */
#include "support/scripted_boxes.h"

void ScriptedBoxes::InfoBox(const std::string& text) {
    calls.push_back({"info", text, "", AlertButtons::Ok});
    if (whileShown)
        whileShown();
}

AlertResult ScriptedBoxes::AlertBox(const std::string& text, const std::string& caption,
                                    AlertButtons buttons) {
    calls.push_back({"alert", text, caption, buttons});
    if (whileShown)
        whileShown();
    // Looked at only after whileShown has run, so the hook can still queue the answer for this
    // very box.
    if (answers.empty())
        return AlertResult::Ok;
    const AlertResult answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedBoxes::ErrorBox(const std::string& message) {
    calls.push_back({"error", message, "", AlertButtons::Ok});
    if (whileShown)
        whileShown();
}

std::vector<std::string> ScriptedBoxes::texts(const std::string& kind) const {
    std::vector<std::string> result;
    for (const Call& call : calls)
        if (call.kind == kind)
            result.push_back(call.text);
    return result;
}
