#pragma once

#include "platform/system_error.h"

#include <QByteArray>
#include <QString>

#include <chrono>

/// How a download ended.
enum class DownloadStatus {
    Ok, ///< the answer is in the file
    OutOfMemory, ///< no memory for the transfer
    InvalidUrl, ///< the URL cannot be used
    Failed, ///< anything else: see the error
};

/// What a download gives back. The file holds the answer only when the status is Ok.
struct DownloadResult
{
    DownloadStatus status = DownloadStatus::Ok;
    /// For Failed: the transfer's own text (host not found, connection refused, timed out,
    /// answer too large), or for an HTTP error status its code and status line.
    SystemError error;
    /// For an HTTP error status: the body the server sent with it.
    QByteArray errorBody;
};

/// Bounds on one download, so that it never waits or grows without end.
struct DownloadLimits
{
    std::chrono::seconds connectTimeout {10};
    std::chrono::seconds timeout {30};
    qint64 maxBytes = 4 << 20;
    long maxRedirects = 3;
};

/// Fetches `url` (http or https) with a blocking GET into the existing file `fileName`,
/// following redirects to http or https only. Anything but a successful answer leaves the file
/// empty. The application shows a busy cursor while it waits.
DownloadResult UrlDownloadToFile(const QString &url, const QString &fileName, const DownloadLimits &limits = {});
