// Runs the current test again as the unprivileged user nobody, for what
// root's rights would otherwise hide (a folder without write rights).
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace zel::testing {

// Skips when that cannot be done here; the caller returns after it.
inline void runAgainAsNobody()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString testName = QString(test->test_suite_name()) + "." + test->name();
    const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                               QCoreApplication::applicationFilePath()};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", "/tmp");
    environment.insert("HOME", "/tmp");
    environment.remove("XDG_RUNTIME_DIR");
    const auto run = [&](const QString &argument, QString &output) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("setpriv", asNobody + QStringList{argument});
        const bool ended = child.waitForFinished(120000);
        output = QString::fromLocal8Bit(child.readAll());
        return ended && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    };
    QString output;
    if (run("--gtest_list_tests", output) != 0)
        GTEST_SKIP() << "this test cannot run as the user nobody here: " << output.toStdString();
    EXPECT_EQ(run("--gtest_filter=" + testName, output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace zel::testing
