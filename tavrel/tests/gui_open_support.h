#pragma once
// Waiting for an Open: its files are read on a worker, so a test runs the event loop until the
// window has taken the outcome.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/main_window.h"

namespace tavrel::testing {

/// Runs the event loop until the window's Open has ended.
inline void finish_open(MainWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.reading(); }, 20000)) << "the Open did not end";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tavrel::testing
