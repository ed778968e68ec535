/*
 * Checks SingleInstance and activateExistingInstance together. Two SingleInstance objects on one
 * runtime folder compete for it, and only the holder's server answers a request to show the
 * window. A request is honoured only when the asking program file is the one the holder runs from.
 */
#include "single_instance.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "existing_instance.h"

namespace orvek::host {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, OneInstancePerFolderAndOnlyTheSameProgramIsAsked) {
    QTemporaryDir runtime;
    SingleInstance first(runtime.path());
    SingleInstance second(runtime.path());
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(second.acquire());

    int showRequests = 0;
    first.setShowRequestHandler([&] { ++showRequests; });
    const QString self = QCoreApplication::applicationFilePath();

    // Another program file (here: a copy of this one) is not asked.
    const QString copy = runtime.filePath("copy");
    ASSERT_TRUE(QFile::copy(self, copy));
    // The copy has the same contents but another path, and it gets no answer.
    EXPECT_FALSE(QCoro::waitFor(activateExistingInstance(first.serverPath(), copy, 5s)));

    EXPECT_TRUE(QCoro::waitFor(activateExistingInstance(first.serverPath(), self, 5s)));
    // The handler runs on this event loop, so it is waited for after the request returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return showRequests == 1; }, 5000));

    first.release();
    // After release, asking fails, and the second object can now acquire.
    EXPECT_FALSE(QCoro::waitFor(activateExistingInstance(first.serverPath(), self, 5s)));
    EXPECT_TRUE(second.acquire());
}

}  // namespace
}  // namespace orvek::host
