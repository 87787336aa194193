// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The download without a window: a stop ends it at once, also while the server says nothing.

#include "core/platform/download.h"
#include "core/platform/transfer_wait.h"
#include "core_test_support.h"

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {
// A server on 127.0.0.1 that takes connections (the system's backlog does) and never answers.
class SilentServer
{
public:
    SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd_, 8) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/data").arg(port_); }

private:
    int fd_;
    int port_ = 0;
};
} // namespace

class DownloadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stopEndsTheTransferAtOnce();
};

void DownloadTest::stopEndsTheTransferAtOnce()
{
    // A wait that stops the job after 300 ms, as Escape does, and measures how long the job
    // takes to return after the stop: the transfer's wait for the network is woken by the
    // stop itself (libcurl's own wait would return only at its next timeout, 1 s).
    const SilentServer server;
    QTemporaryFile file;
    QVERIFY(file.open());
    qint64 stopToReturn = -1;
    const TransferWait stopAfterAWhile = [&](const std::function<void(std::stop_token)> &job) {
        std::jthread worker(job);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QElapsedTimer stopping;
        stopping.start();
        worker.request_stop();
        worker.join();
        stopToReturn = stopping.elapsed();
        return false;
    };
    const DownloadResult result = UrlDownloadToFile(server.Url(), file, {}, stopAfterAWhile);
    QCOMPARE(int(result.status), int(DownloadStatus::Cancelled));
    QCOMPARE(file.size(), 0);
    // Woken by the stop, it returns in a few milliseconds; half a second leaves room for a loaded
    // machine and still tells it from libcurl's own wait, which would end 700 ms after the stop.
    QVERIFY2(stopToReturn >= 0 && stopToReturn < 500, qPrintable(QStringLiteral("%1 ms").arg(stopToReturn)));
}

QTEST_GUILESS_MAIN(DownloadTest)
#include "tst_download.moc"
