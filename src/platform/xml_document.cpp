#include "platform/xml_document.h"

#include <QFile>

#include <string_view>

namespace {
// Line and column (from 1) of byte `offset` in `text`.
QString positionIn(const QByteArray &text, qsizetype offset)
{
    offset = qBound<qsizetype>(0, offset, text.size());
    const QByteArray before = QByteArray::fromRawData(text.constData(), offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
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

// The first element among the document node's children, as its list holds it.
int documentElementIndex(const Ref<IXMLNodeList> &children)
{
    for (int i = 0; i < children->Count(); ++i) {
        if (children->Nodes(i)->NodeType() == TNodeType::Element)
            return i;
    }
    return -1;
}
} // namespace

TXMLDocument::TXMLDocument(QObject *owner) : QObject(owner)
{}

TXMLDocument::~TXMLDocument() = default;

void *TXMLDocument::QueryInterface(const QUuid &iid)
{
    if (iid == IXMLDocument::IID || iid == IInterface::IID)
        return static_cast<IXMLDocument *>(this);
    return nullptr;
}

void TXMLDocument::SetOptions(TXMLDocOptions options)
{
    options_ = options;
    if (documentNode_)
        documentNode_->document_->options = options;
}

void TXMLDocument::Activate(std::shared_ptr<XMLDocumentData> data)
{
    data->options = options_;
    pugi::xml_node root = data->dom;
    documentNode_ = Ref<TXMLNode>(new TXMLNode(XMLNodeInit {std::move(data), root, {}}));
}

void TXMLDocument::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // Read into a buffer that the parsed document then owns and parses in place, as pugixml's
    // own file loading does: the text is not copied again.
    const size_t size = size_t(file.size());
    void *buffer = pugi::get_memory_allocation_function()(std::max<size_t>(size, 1));
    if (!buffer)
        throw Exception(QStringLiteral("Not enough memory to load \"%1\"").arg(fileName));
    if (file.read(static_cast<char *>(buffer), qint64(size)) != qint64(size)) {
        pugi::get_memory_deallocation_function()(buffer);
        throw Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    }
    auto data = std::make_shared<XMLDocumentData>();
    data->namespaces
        = std::string_view(static_cast<const char *>(buffer), size).find("xmlns") != std::string_view::npos;
    // The default parse: escapes, CDATA, end-of-line handling; a DOCTYPE is skipped, never
    // followed, and only the predefined and numeric entities are expanded.
    const pugi::xml_parse_result result = data->dom.load_buffer_inplace_own(buffer, size, pugi::parse_default);
    const QString fault = result ? outsideDocumentElement(data->dom) : QString::fromUtf8(result.description());
    if (!fault.isEmpty()) {
        // The buffer was parsed in place; the position is counted in the file's own text.
        file.seek(0);
        const QString where = result ? QString() : QStringLiteral(" at ") + positionIn(file.readAll(), result.offset);
        throw Exception(
            QStringLiteral("The file \"%1\" is not a well-formed XML document: %2%3").arg(fileName, fault, where));
    }
    Activate(std::move(data));
}

Ref<IXMLNode> TXMLDocument::DocumentElement()
{
    if (!documentNode_)
        return {};
    const Ref<IXMLNodeList> children = documentNode_->ChildNodes();
    const int index = documentElementIndex(children);
    return index < 0 ? Ref<IXMLNode>() : children->Nodes(index);
}

Ref<IXMLNode> TXMLDocument::GetDocBinding(const QString &tagName, NodeFactory factory, const QString &namespaceURI)
{
    if (!documentNode_)
        Activate(std::make_shared<XMLDocumentData>());
    documentNode_->RegisterChildNode(tagName, factory, namespaceURI);
    if (Ref<IXMLNode> element = DocumentElement())
        return element;
    Ref<IXMLNode> created = documentNode_->AddChild(tagName);
    if (namespaceURI.isEmpty() || !(options_ & doNamespaceDecl))
        return created;
    // With its namespace declared the new element is bound again, now in that namespace.
    created->SetAttribute(QStringLiteral("xmlns"), Variant(namespaceURI));
    documentNode_->childNodes_.Discard();
    return DocumentElement();
}
