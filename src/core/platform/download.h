// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/transfer_wait.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>

/// How a download ended.
enum class DownloadStatus {
    Ok, ///< the answer is in the file
    OutOfMemory, ///< no memory for the transfer
    InvalidUrl, ///< the URL cannot be used (malformed, or a redirect to another protocol)
    RedirectRefused, ///< an HTTPS request was redirected to plain HTTP, which is not followed: see text
    HttpError, ///< the server answered with a status outside 2xx: see httpStatus and errorBody
    TransferFailed, ///< no usable answer (host not found, refused, timed out, too large): see curlCode
    WriteFailed, ///< the answer could not be written to the file
    Cancelled, ///< the application quit, or the user pressed Escape, during the transfer
};

/// What a download gives back. The file holds the answer only when the status is Ok; each
/// number has one meaning and is 0 where it does not apply.
struct DownloadResult
{
    DownloadStatus status = DownloadStatus::Ok;
    /// The HTTP status of the last answer, 0 when none came.
    int httpStatus = 0;
    /// For TransferFailed: libcurl's result code.
    int curlCode = 0;
    /// For every failure: what went wrong in words: the status code and reason of an HTTP
    /// error ("404 Not Found"), libcurl's own text, or why the file could not be written.
    QString text;
    /// For HttpError: the body the server sent with it.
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

/// Fetches `url` (http or https; the peer's certificate and name are checked) with a GET into
/// the open `file`, following redirects to http or https only (from an https URL to https
/// only), and leaves the file positioned at its start. Anything but a successful answer leaves
/// the file empty. The transfer runs through `wait` (without one, on this thread, to its end);
/// when `wait` stops it, it ends within milliseconds and the result is Cancelled.
/// `limits.timeout` bounds the whole transfer, the name look-up included. A libcurl option
/// that libcurl refuses fails the download before anything is sent (TransferFailed, the text
/// naming the option).
DownloadResult UrlDownloadToFile(const QString &url, QFile &file, const DownloadLimits &limits = {},
                                 const TransferWait &wait = {});
