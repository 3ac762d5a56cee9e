#include "support/form_fixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What an X window manager reads of the window: its icon name (the label of the minimised window) and
// its name (the caption), as xprop reports them. Qt sets the desktop standard's UTF-8 properties.
std::string windowProperties(const QWidget& window,
                             const QStringList& names = {"_NET_WM_ICON_NAME", "_NET_WM_NAME"}) {
    QProcess xprop;
    xprop.start("xprop", QStringList{"-id", QString::number(window.winId())} + names);
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0)
        return "xprop failed: " + xprop.readAllStandardError().toStdString();
    return xprop.readAllStandardOutput().toStdString();
}

// Runs on a real X server (the test command starts one with Xvfb for it); on any other platform there is
// no window manager to tell.
TEST(OnAnXServer, TheMinimisedWindowReadsTunedeckWhateverTheCaption) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs as the test app_on_x, under Xvfb";
    FormFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    const std::string atStart = windowProperties(*f.form);
    EXPECT_NE(atStart.find("_NET_WM_ICON_NAME(UTF8_STRING) = \"Tunedeck\""), std::string::npos) << atStart;
    EXPECT_NE(atStart.find("_NET_WM_NAME(UTF8_STRING) = \"Tunedeck by "), std::string::npos) << atStart;

    f.form->setWindowTitle("/lists/rock.slt"); // as opening a song list leaves it
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return windowProperties(*f.form).find("rock.slt") != std::string::npos; }));
    const std::string afterOpen = windowProperties(*f.form);
    EXPECT_NE(afterOpen.find("_NET_WM_ICON_NAME(UTF8_STRING) = \"Tunedeck\""), std::string::npos)
        << afterOpen;
}

// The icon, drawn only when first asked for, is there for the window manager once the window is shown.
TEST(OnAnXServer, TheWindowManagerReadsTheProgramsIcon) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "runs as the test app_on_x, under Xvfb";
    FormFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    const std::string icon = windowProperties(*f.form, {"_NET_WM_ICON"});
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon;
}

} // namespace
