// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// The XML layer against its reference model (see tests/xml_model.h), the document and the
// sequence of look-ups and edits chosen by the fuzzer's bytes: a difference ends the run as a
// crash, with what differed.

#include "../xml_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t at = 0;
    const xml_model::Choose choose = [&](int count) { return at < size ? int(data[at++]) % count : 0; };
    TXMLDocument document;
    document.LoadFromXML(xml_model::RandomDocument(choose));
    while (at < size) {
        if (const QString differs = xml_model::Step(document, choose); !differs.isEmpty()) {
            std::fprintf(stderr, "the XML layer and its model differ: %s\n", qPrintable(differs));
            std::abort();
        }
    }
    return 0;
}
