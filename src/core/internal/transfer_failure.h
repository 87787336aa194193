// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// Inside the download: how a transfer that libcurl ended with an error becomes a result.

#include "core/platform/download.h"

/// The result of a transfer that libcurl ended with `curlCode` (not CURLE_OK): no memory,
/// a redirect to a plain-HTTP address that an HTTPS request does not follow (`redirectedTo`,
/// the address libcurl was sent to, when it is not the one asked), an unusable URL (malformed,
/// or redirected to a protocol other than http and https), an answer over `maxBytes`
/// (libcurl's own limit, or `stoppedAsTooLarge` by the download), or any other failure with
/// `curlText`.
DownloadResult TransferFailure(int curlCode, const QString &curlText, bool stoppedAsTooLarge, qint64 maxBytes,
                               const QString &redirectedTo = {});
