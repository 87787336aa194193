// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/platform/xml_document.h"

#include "core/internal/xml_node_list.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <string_view>
#include <utility>

namespace {
// Line and column (from 1) of the parser's `offset`. pugixml counts it in its own UTF-8 copy of
// a document in another encoding, so the position is counted in the same copy; a byte-order
// mark, which that copy keeps, is no column.
QString positionIn(const QByteArray &text, pugi::xml_encoding encoding, qsizetype offset)
{
    static const std::pair<pugi::xml_encoding, QStringConverter::Encoding> converted[] = {
        {pugi::encoding_utf16_le, QStringConverter::Utf16LE}, {pugi::encoding_utf16_be, QStringConverter::Utf16BE},
        {pugi::encoding_utf32_le, QStringConverter::Utf32LE}, {pugi::encoding_utf32_be, QStringConverter::Utf32BE},
        {pugi::encoding_latin1, QStringConverter::Latin1},
    };
    QByteArray utf8 = text;
    for (const auto &[parsed, encoded] : converted) {
        if (parsed == encoding)
            utf8 = QString(QStringDecoder(encoded, QStringConverter::Flag::ConvertInitialBom)(text)).toUtf8();
    }
    offset = qBound<qsizetype>(0, offset, utf8.size());
    const QByteArray before = QByteArray::fromRawData(utf8.constData(), offset);
    qsizetype lineStart = before.lastIndexOf('\n') + 1;
    if (lineStart == 0 && before.startsWith("\xEF\xBB\xBF"))
        lineStart = 3;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.constData() + lineStart, offset - lineStart).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// pugixml accepts a second element at the top level, which XML forbids.
QString outsideDocumentElement(const pugi::xml_document &dom)
{
    int elements = 0;
    for (pugi::xml_node child : dom.children())
        elements += child.type() == pugi::node_element ? 1 : 0;
    return elements > 1 ? QStringLiteral("More than one document element") : QString();
}

} // namespace

TXMLDocument::TXMLDocument(QObject *owner) : QObject(owner)
{}

TXMLDocument::~TXMLDocument() = default;

void *TXMLDocument::QueryInterface(const QUuid &iid)
{
    if (IsInterface(iid, IXMLDocument::IID))
        return static_cast<IXMLDocument *>(this);
    if (IsInterface(iid, IInterface::IID))
        return static_cast<IInterface *>(this);
    return nullptr;
}

void TXMLDocument::SetOptions(TXMLDocOptions options)
{
    options_ = options;
    if (data_)
        data_->options = options;
}

void TXMLDocument::Activate(std::unique_ptr<XMLDocumentData> data)
{
    data->options = options_;
    // From here on the references to its nodes keep the document alive.
    data_ = data.release();
    documentNode_ = Ref<TXMLNode>(CreateNode<TXMLNode>(XMLNodeInit {data_, data_->dom.internal_object(), nullptr}));
}

void TXMLDocument::LoadFromFile(const QString &fileName)
{
    // Unbuffered: read straight into the buffer that the parsed document then owns, in one
    // call, as pugixml's own file loading does; the text is not copied again.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const size_t size = size_t(file.size());
    char *buffer = allocate(size, &fileName);
    if (file.read(buffer, qint64(size)) != qint64(size)) {
        pugi::get_memory_deallocation_function()(buffer);
        throw Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    }
    Load(buffer, size, &fileName, [&file] {
        file.seek(0);
        return file.readAll();
    });
}

void TXMLDocument::LoadFromXML(const QByteArray &xml)
{
    char *buffer = allocate(size_t(xml.size()), nullptr);
    std::memcpy(buffer, xml.constData(), size_t(xml.size()));
    Load(buffer, size_t(xml.size()), nullptr, [&xml] { return xml; });
}

QString TXMLDocument::sourceOf(const QString *fileName)
{
    return fileName ? QStringLiteral("The file \"%1\"").arg(*fileName) : QStringLiteral("The text");
}

char *TXMLDocument::allocate(size_t size, const QString *fileName)
{
    void *buffer = pugi::get_memory_allocation_function()(std::max<size_t>(size, 1));
    if (!buffer)
        throw Exception(QStringLiteral("Not enough memory to load %1").arg(sourceOf(fileName)));
    return static_cast<char *>(buffer);
}

void TXMLDocument::Load(char *buffer, size_t size, const QString *fileName, const std::function<QByteArray()> &text)
{
    auto data = std::make_unique<XMLDocumentData>();
    // Namespace look-ups are skipped for a document that declares none; in another encoding
    // than UTF-8 the declaration cannot be seen in the bytes, so it is assumed.
    const bool declaresNamespace = std::string_view(buffer, size).find("xmlns") != std::string_view::npos;
    // The document owns the buffer and parses it in place. The default parse: escapes, CDATA,
    // end-of-line handling; a DOCTYPE is skipped, never followed, and only the predefined and
    // numeric entities are expanded.
    const pugi::xml_parse_result result = data->dom.load_buffer_inplace_own(buffer, size, pugi::parse_default);
    const QString fault = result ? outsideDocumentElement(data->dom) : QString::fromUtf8(result.description());
    if (!fault.isEmpty()) {
        // The buffer was parsed in place; the position is counted in the original text.
        const QString where
            = result ? QString() : QStringLiteral(" at ") + positionIn(text(), result.encoding, result.offset);
        throw Exception(
            QStringLiteral("%1 is not a well-formed XML document: %2%3").arg(sourceOf(fileName), fault, where));
    }
    data->namespaces = result.encoding != pugi::encoding_utf8 || declaresNamespace;
    Activate(std::move(data));
}

Ref<IXMLNode> TXMLDocument::DocumentElement()
{
    if (!documentNode_)
        return {};
    // The first element among the document node's children (a child list names its elements
    // alone).
    TXMLNodeList &children = documentNode_->Children();
    for (int i = 0; i < children.Count(); ++i) {
        if (children.LocalNameAt(i))
            return Ref<IXMLNode>(children.ObjectAt(i));
    }
    return {};
}

Ref<IXMLNode> TXMLDocument::GetDocBinding(const QString &tagName, NodeFactory factory, const QString &namespaceURI)
{
    if (!documentNode_)
        Activate(std::make_unique<XMLDocumentData>());
    documentNode_->RegisterChildNode(tagName, factory, namespaceURI);
    if (Ref<IXMLNode> element = DocumentElement())
        return element;
    Ref<IXMLNode> created = documentNode_->AddChild(tagName);
    if (namespaceURI.isEmpty() || !(options_ & doNamespaceDecl))
        return created;
    // With its namespace declared the new element is bound again, now in that namespace.
    created->SetAttribute(QStringLiteral("xmlns"), Variant(namespaceURI));
    documentNode_->Children().Relist();
    return DocumentElement();
}

// Its meta-object code beside its constructor, which the start runs.
#include "moc_xml_document.cpp"
