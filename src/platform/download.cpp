#include "platform/download.h"

#include "platform/busy.h"
#include "platform/transfer_failure.h"

#include <QFile>

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace {
// libcurl, with the TLS, Kerberos, LDAP and SSH libraries it brings along, is loaded at the
// first download rather than at start-up, where it would add a fifth to the time before the
// main window shows and a sixth to the memory.
struct CurlLibrary
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    QString error; ///< why the library cannot be used; empty when it can
};

const CurlLibrary &curlLibrary()
{
    static const CurlLibrary library = [] {
        CurlLibrary curl;
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            curl.error = QString::fromLocal8Bit(dlerror());
            return curl;
        }
        const auto load = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            return function != nullptr;
        };
        if (!(load(curl.global_init, "curl_global_init") && load(curl.easy_init, "curl_easy_init")
              && load(curl.easy_setopt, "curl_easy_setopt") && load(curl.easy_perform, "curl_easy_perform")
              && load(curl.easy_getinfo, "curl_easy_getinfo") && load(curl.easy_cleanup, "curl_easy_cleanup")
              && load(curl.easy_strerror, "curl_easy_strerror"))) {
            curl.error = QStringLiteral("libcurl.so.4 lacks %1").arg(QString::fromLocal8Bit(dlerror()));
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

// The body as it arrives, held in memory up to the limit; it reaches the file only once the
// whole answer is known to be good.
struct Transfer
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    QByteArray statusLine;
    const std::atomic<bool> *cancel = nullptr;
};

size_t receiveBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + qint64(bytes) > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t receiveHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        transfer->statusLine = line; // the last one counts after redirects
    return size * count;
}

// Called now and then during the transfer, also while nothing arrives: a non-zero result
// makes curl stop.
int checkCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer *>(user)->cancel->load() ? 1 : 0;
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

DownloadResult TransferFailure(int curlCode, const QString &curlText, bool stoppedAsTooLarge, qint64 maxBytes)
{
    switch (curlCode) {
    case CURLE_OUT_OF_MEMORY:
        return failed(DownloadStatus::OutOfMemory, {});
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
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

DownloadResult UrlDownloadToFile(const QString &url, QFile &file, const DownloadLimits &limits)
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
    CURL *c = curl.get();
    library.easy_setopt(c, CURLOPT_URL, address.constData());
    library.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    library.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    library.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    library.easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    library.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(limits.connectTimeout.count()));
    library.easy_setopt(c, CURLOPT_TIMEOUT, long(limits.timeout.count()));
    library.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    library.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    library.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    library.easy_setopt(c, CURLOPT_WRITEFUNCTION, receiveBody);
    library.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    library.easy_setopt(c, CURLOPT_HEADERFUNCTION, receiveHeader);
    library.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    library.easy_setopt(c, CURLOPT_USERAGENT, "Velmora2");
    library.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkCancel);
    library.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    library.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    // The transfer runs on a thread of its own, so that the windows keep painting meanwhile.
    CURLcode code = CURLE_OK;
    const bool completed = RunWhileBusy([&](const std::atomic<bool> &cancel) {
        transfer.cancel = &cancel;
        code = library.easy_perform(c);
    });
    if (!completed)
        return failed(DownloadStatus::Cancelled, {});

    if (code != CURLE_OK) {
        return TransferFailure(code, QString::fromUtf8(errorText[0] ? errorText : library.easy_strerror(code)),
                               transfer.tooLarge, limits.maxBytes);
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
