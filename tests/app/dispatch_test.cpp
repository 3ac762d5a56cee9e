#include "support/form_fixture.h"
#include "toolkit/failure.h"
#include "toolkit/file_list_box.h"
#include "toolkit/list_box.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A failing step ends the handler there: the steps before it keep their effect, the ones after it do not
// run, and the failure's message is shown in the error box; nothing escapes the dispatch.
TEST(Dispatch, FailureEndsTheHandlerAtTheFailingStepAndShowsItsMessage) {
    FormFixture f;
    std::vector<std::string> steps;
    f.form->Dispatch([&] {
        steps.push_back("before");
        f.form->ListSong->Row(3); // the list has no row 3
        steps.push_back("after");
    });
    EXPECT_EQ(steps, std::vector<std::string>{"before"});
    ASSERT_EQ(f.boxes.calls.size(), 1u);
    EXPECT_EQ(f.boxes.calls[0].kind, "error");
    EXPECT_EQ(f.boxes.calls[0].text, "List index out of bounds (3)");
}

TEST(Dispatch, AnyExceptionIsCaught) {
    FormFixture f;
    f.form->Dispatch([] { throw std::bad_alloc(); });
    f.form->Dispatch([] { throw 42; });
    EXPECT_EQ(f.boxes.texts("error"),
              (std::vector<std::string>{std::bad_alloc().what(), "Unexpected failure"}));
}

TEST(Dispatch, ClickedButtonReachesItsHandlerThroughTheDispatch) {
    FormFixture f;
    f.form->ButtonAdd->click();
    // Nothing is selected in the file list, so the handler stops at its first step with a notice.
    EXPECT_EQ(f.boxes.texts("info"), std::vector<std::string>{"No file selected."});
    EXPECT_TRUE(f.boxes.texts("error").empty());
}

TEST(Dispatch, VersionShowsTwoLines) {
    FormFixture f;
    f.form->MenuFileVersion->trigger();
    ASSERT_EQ(f.boxes.texts("info").size(), 1u);
    const std::string text = f.boxes.texts("info")[0];
    EXPECT_EQ(text.rfind("Tunedeck 16bit Version 0.04 (1997/01/25)\r\n", 0), 0u);
    EXPECT_EQ(text.find("\r\n", text.find("\r\n") + 2), std::string::npos) << "exactly two lines";
    EXPECT_GT(text.size(), std::string("Tunedeck 16bit Version 0.04 (1997/01/25)\r\n").size());
}

} // namespace
