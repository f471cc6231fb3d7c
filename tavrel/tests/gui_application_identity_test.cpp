// The application's names, and what they do to the titles the window system shows.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/run.h"

namespace tavrel {
namespace {

TEST(ApplicationIdentity, NamesTavrelWithoutAppendingItToWindowTitles) {
    const QString previous_name = QApplication::applicationName();
    name_application();
    EXPECT_EQ(QApplication::applicationName(), "Tavrel");
    EXPECT_EQ(QApplication::organizationName(), "Tavrel");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Tavrel");
    // A display name of its own is what the window system appends to every title; unset, it
    // only mirrors the application name.
    QApplication::setApplicationName("probe");
    EXPECT_EQ(QApplication::applicationDisplayName(), "probe");
    QApplication::setApplicationName(previous_name);
}

}  // namespace
}  // namespace tavrel
