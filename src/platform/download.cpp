#include "platform/download.h"

#include <QFile>
#include <QCursor>
#include <QGuiApplication>

#include <curl/curl.h>

#include <memory>

namespace {
struct CurlCleanup
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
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

// "HTTP/1.1 404 Not Found" gives "404 Not Found".
QString statusText(const QByteArray &statusLine, long code)
{
    const qsizetype space = statusLine.indexOf(' ');
    return space < 0 ? QString::number(code) : QString::fromLatin1(statusLine.mid(space + 1));
}

class BusyCursor
{
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            QGuiApplication::sync();
            active_ = true;
        }
    }
    ~BusyCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool active_ = false;
};

DownloadResult failed(int code, const QString &text)
{
    return {DownloadStatus::Failed, SystemError{code, text}, {}};
}
} // namespace

DownloadResult UrlDownloadToFile(const QString &url, const QString &fileName, const DownloadLimits &limits)
{
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        return failed(initialised, QString::fromUtf8(curl_easy_strerror(initialised)));

    CurlHandle curl(curl_easy_init());
    if (!curl)
        return {DownloadStatus::OutOfMemory, {}, {}};

    Transfer transfer;
    transfer.maxBytes = limits.maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(limits.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(limits.timeout.count()));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Velmora2");

    CURLcode code = CURLE_OK;
    {
        const BusyCursor busy;
        code = curl_easy_perform(c);
    }

    const qint64 megabytes = limits.maxBytes >> 20;
    switch (code) {
    case CURLE_OK:
        break;
    case CURLE_OUT_OF_MEMORY:
        return {DownloadStatus::OutOfMemory, {}, {}};
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {DownloadStatus::InvalidUrl, {}, {}};
    case CURLE_FILESIZE_EXCEEDED:
        return failed(code, QStringLiteral("The answer is larger than %1 MiB").arg(megabytes));
    case CURLE_WRITE_ERROR:
        if (transfer.tooLarge)
            return failed(code, QStringLiteral("The answer is larger than %1 MiB").arg(megabytes));
        [[fallthrough]];
    default:
        return failed(code, QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)));
    }

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        DownloadResult result = failed(int(status), statusText(transfer.statusLine, status));
        result.errorBody = transfer.body;
        return result;
    }

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(transfer.body) != transfer.body.size()) {
        const QString reason = file.errorString();
        file.close();
        QFile::resize(fileName, 0);
        return failed(int(file.error()), QStringLiteral("Cannot write the answer to \"%1\": %2").arg(fileName, reason));
    }
    return {};
}
