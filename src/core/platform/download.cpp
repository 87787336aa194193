// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/download.h"

#include "core/platform/logging.h"
#include "transfer_failure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <stop_token>

namespace {
// libcurl, with the TLS, Kerberos, LDAP and SSH libraries it brings along, is loaded at the
// first download rather than at start-up, where it would add a fifth to the time before the
// main window shows and a sixth to the memory.
struct CurlLibrary
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    QString error; ///< why the library cannot be used; empty when it can
};

const CurlLibrary &curlLibrary()
{
    static const CurlLibrary library = [] {
        CurlLibrary curl;
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // The one place dlerror is asked; glibc keeps its message per thread.
            curl.error = QString::fromLocal8Bit(dlerror());
            return curl;
        }
        QLatin1String missing;
        const auto load = [handle, &missing](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function)
                missing = QLatin1String(name);
            return function != nullptr;
        };
        if (!(load(curl.global_init, "curl_global_init") && load(curl.easy_init, "curl_easy_init")
              && load(curl.easy_setopt, "curl_easy_setopt") && load(curl.easy_getinfo, "curl_easy_getinfo")
              && load(curl.easy_cleanup, "curl_easy_cleanup") && load(curl.easy_strerror, "curl_easy_strerror")
              && load(curl.multi_init, "curl_multi_init") && load(curl.multi_add_handle, "curl_multi_add_handle")
              && load(curl.multi_remove_handle, "curl_multi_remove_handle")
              && load(curl.multi_perform, "curl_multi_perform") && load(curl.multi_poll, "curl_multi_poll")
              && load(curl.multi_wakeup, "curl_multi_wakeup") && load(curl.multi_info_read, "curl_multi_info_read")
              && load(curl.multi_cleanup, "curl_multi_cleanup"))) {
            curl.error = QStringLiteral("libcurl.so.4 lacks %1").arg(missing);
            return curl;
        }
        if (const CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
            curl.error = QString::fromUtf8(curl.easy_strerror(code));
        return curl;
    }();
    return library;
}

struct CurlCleanup
{
    void operator()(CURL *curl) const { curlLibrary().easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct CurlMultiCleanup
{
    void operator()(CURLM *multi) const { curlLibrary().multi_cleanup(multi); }
};
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiCleanup>;

// Runs the transfer of `easy` to its end, or until `stop` is asked: the wait for the network is
// one that the asking thread wakes at once (curl_multi_wakeup), so that a stop ends the
// transfer without waiting for data or for libcurl's next progress call. A stopped transfer
// gives CURLE_ABORTED_BY_CALLBACK.
CURLcode performUntilStopped(CURL *easy, const std::stop_token &stop)
{
    const CurlLibrary &library = curlLibrary();
    const CurlMultiHandle multi(library.multi_init());
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (library.multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    {
        // Declared after the multi handle: a wake-up running on the asking thread is waited
        // for before the handle goes.
        const std::stop_callback wake(stop, [&library, &multi] { library.multi_wakeup(multi.get()); });
        int running = 1;
        while (running > 0 && !stop.stop_requested()) {
            CURLMcode code = library.multi_perform(multi.get(), &running);
            if (code == CURLM_OK && running > 0)
                code = library.multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
            if (code != CURLM_OK) {
                result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
                break;
            }
        }
        int queued = 0;
        while (const CURLMsg *message = library.multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        }
        if (stop.stop_requested())
            result = CURLE_ABORTED_BY_CALLBACK;
    }
    library.multi_remove_handle(multi.get(), easy);
    return result;
}

// The body as it arrives, held in memory up to the limit; it reaches the file only once the
// whole answer is known to be good.
struct Transfer
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    QByteArray statusLine;
};

// libcurl's callbacks are called from C: nothing may be thrown through them. A result other
// than the number of bytes given (here 0) makes libcurl stop with a write error.
size_t receiveBody(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + qint64(bytes) > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    try {
        transfer->body.append(data, qsizetype(bytes));
    } catch (...) {
        return 0;
    }
    return bytes;
}

size_t receiveHeader(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *transfer = static_cast<Transfer *>(user);
    try {
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        if (line.startsWith("HTTP/"))
            transfer->statusLine = line; // the last one counts after redirects
    } catch (...) {
        return 0;
    }
    return size * count;
}

// "HTTP/1.1 404 Not Found" gives "404 Not Found".
QString statusText(const QByteArray &statusLine, long code)
{
    const qsizetype space = statusLine.indexOf(' ');
    return space < 0 ? QString::number(code) : QString::fromLatin1(statusLine.mid(space + 1));
}

DownloadResult failed(DownloadStatus status, const QString &text)
{
    DownloadResult result;
    result.status = status;
    result.text = text;
    return result;
}

} // namespace

DownloadResult TransferFailure(int curlCode, const QString &curlText, bool stoppedAsTooLarge, qint64 maxBytes,
                               const QString &redirectedTo)
{
    switch (curlCode) {
    case CURLE_OUT_OF_MEMORY:
        return failed(DownloadStatus::OutOfMemory, {});
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (redirectedTo.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            return failed(DownloadStatus::RedirectRefused,
                          QStringLiteral("The service redirected to a plain-HTTP address (%1); Velmora 2 does not "
                                         "follow it")
                              .arg(redirectedTo));
        return failed(DownloadStatus::InvalidUrl, {});
    case CURLE_URL_MALFORMAT:
        return failed(DownloadStatus::InvalidUrl, {});
    default:
        break;
    }
    const bool tooLarge = curlCode == CURLE_FILESIZE_EXCEEDED || (curlCode == CURLE_WRITE_ERROR && stoppedAsTooLarge);
    DownloadResult result
        = failed(DownloadStatus::TransferFailed,
                 tooLarge ? QStringLiteral("The answer is larger than %1 MiB").arg(maxBytes >> 20) : curlText);
    result.curlCode = curlCode;
    return result;
}

namespace {
DownloadResult download(const QString &url, QFile &file, const DownloadLimits &limits, const TransferWait &wait)
{
    // Only a file that holds something is emptied: on ext4, closing a file that was truncated
    // forces its data to disk at once, which would cost a new file a tenth of a millisecond.
    if (file.size() != 0)
        file.resize(0);
    const CurlLibrary &library = curlLibrary();
    if (!library.error.isEmpty())
        return TransferFailure(CURLE_FAILED_INIT, QStringLiteral("Cannot download: %1").arg(library.error), false, 0);

    CurlHandle curl(library.easy_init());
    if (!curl)
        return failed(DownloadStatus::OutOfMemory, {});

    Transfer transfer;
    transfer.maxBytes = limits.maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    // A request over HTTPS is never redirected to plain HTTP.
    const char *redirectProtocols = url.startsWith(QLatin1String("https://")) ? "https" : "http,https";
    CURL *c = curl.get();
    // Every option is checked: a libcurl that refuses one (an older one that does not know it)
    // would otherwise leave a protection out without a word.
    QString refused;
    const auto set = [&](CURLoption option, const char *name, auto value) {
        if (!refused.isEmpty())
            return;
        if (const CURLcode code = library.easy_setopt(c, option, value); code != CURLE_OK)
            refused = QStringLiteral("libcurl refused the option %1: %2")
                          .arg(QLatin1String(name), QString::fromUtf8(library.easy_strerror(code)));
    };
    set(CURLOPT_URL, "CURLOPT_URL", address.constData());
    set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "CURLOPT_REDIR_PROTOCOLS_STR", redirectProtocols);
    set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L);
    set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L);
    set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 1L);
    set(CURLOPT_MAXREDIRS, "CURLOPT_MAXREDIRS", limits.maxRedirects);
    set(CURLOPT_CONNECTTIMEOUT, "CURLOPT_CONNECTTIMEOUT", long(limits.connectTimeout.count()));
    set(CURLOPT_TIMEOUT, "CURLOPT_TIMEOUT", long(limits.timeout.count()));
    set(CURLOPT_MAXFILESIZE_LARGE, "CURLOPT_MAXFILESIZE_LARGE", curl_off_t(limits.maxBytes));
    set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
    // Leaves a name look-up that is still waiting for its server behind instead of waiting
    // for it: the timeout then bounds the look-up too, and cancelling is not held up by it.
    // The look-up's thread (libcurl's threaded resolver) lingers, detached, until the system's
    // resolver gives up on its own (resolv.conf's timeout and attempts; seconds), one per
    // request abandoned so; it holds no more than the name.
    set(CURLOPT_QUICK_EXIT, "CURLOPT_QUICK_EXIT", 1L);
    set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", errorText);
    set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", receiveBody);
    set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", &transfer);
    set(CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION", receiveHeader);
    set(CURLOPT_HEADERDATA, "CURLOPT_HEADERDATA", &transfer);
    set(CURLOPT_USERAGENT, "CURLOPT_USERAGENT", "Velmora2");
    if (!refused.isEmpty())
        return TransferFailure(CURLE_UNKNOWN_OPTION, refused, false, 0);

    // The transfer runs through the caller's wait: on a thread of its own, so that the windows
    // keep painting meanwhile.
    CURLcode code = CURLE_OK;
    const auto job = [&](const std::stop_token &stop) { code = performUntilStopped(c, stop); };
    if (!RunThrough(wait, job))
        return failed(DownloadStatus::Cancelled, {});

    if (code != CURLE_OK) {
        // Where a refused redirect would have gone: libcurl has moved on to that address.
        const char *effective = nullptr;
        library.easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
        const QString redirectedTo = effective && address != effective ? QString::fromUtf8(effective) : QString();
        return TransferFailure(code, QString::fromUtf8(errorText[0] ? errorText : library.easy_strerror(code)),
                               transfer.tooLarge, limits.maxBytes, redirectedTo);
    }

    long status = 0;
    library.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        DownloadResult result = failed(DownloadStatus::HttpError, statusText(transfer.statusLine, status));
        result.httpStatus = int(status);
        result.errorBody = transfer.body;
        return result;
    }

    if (file.write(transfer.body) != transfer.body.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.resize(0);
        return failed(DownloadStatus::WriteFailed, QStringLiteral("Cannot write the answer: %1").arg(reason));
    }
    file.seek(0);
    DownloadResult result;
    result.httpStatus = int(status);
    return result;
}
} // namespace

DownloadResult UrlDownloadToFile(const QString &url, QFile &file, const DownloadLimits &limits,
                                 const TransferWait &wait)
{
    QElapsedTimer took;
    took.start();
    DownloadResult result = download(url, file, limits, wait);
    qCDebug(lcDownload) << "GET from" << QUrl(url).host() << "ended:" << int(result.status) << result.httpStatus
                        << result.curlCode << "in" << took.elapsed() << "ms";
    return result;
}
