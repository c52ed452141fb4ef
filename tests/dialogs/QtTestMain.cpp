// main for the Qt dialog tests: one application for the whole run, made before and destroyed
// after every test. Test discovery runs these programs at build time, where no display may
// exist, so the offscreen platform is the default.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
