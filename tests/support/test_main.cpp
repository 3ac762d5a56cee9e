#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs its tests inside one QApplication (offscreen platform, set by the test command).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    return RUN_ALL_TESTS();
}
