// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/xml_node.h"

#include <QObject>

#include <functional>
#include <memory>

/// An XML document: loaded from a file, bound to node classes, read through its nodes.
class IXMLDocument : public virtual IInterface
{
public:
    static constexpr QUuid IID = InterfaceId("{395950C3-7E5D-11D4-83DA-00C04F60B2DD}");

    /// Whether the document holds a document (loaded, or activated by a binding).
    virtual bool Active() const = 0;
    /// The document element, or null when there is none.
    virtual Ref<IXMLNode> DocumentElement() = 0;
    /// Binds the document element to a node class: registers `factory` for a document element
    /// named `tagName` in `namespaceURI`, activates the document if it is not, rebinds the
    /// document element afresh, creates it when the document has none, and returns it (an
    /// object of the class when its tag matches, else a plain node).
    virtual Ref<IXMLNode> GetDocBinding(const QString &tagName, NodeFactory factory, const QString &namespaceURI) = 0;
    /// Parses the file and makes it the document, replacing the one before. A file that holds
    /// no well-formed XML raises an Exception saying what is wrong and where, and leaves the
    /// document as it was.
    virtual void LoadFromFile(const QString &fileName) = 0;
    /// Parses `xml` and makes it the document, with the same checks and failures as LoadFromFile.
    virtual void LoadFromXML(const QByteArray &xml) = 0;
    virtual void SetOptions(TXMLDocOptions options) = 0;
};

/// The document component of a window. It belongs to its Qt parent, not to the references
/// taken to its IXMLDocument interface; references must not outlive it.
/// The parser neither loads nor expands anything from outside the file (no DTD, no external
/// or custom entities) and drops white space between elements.
class TXMLDocument : public QObject, public virtual IXMLDocument
{
    Q_OBJECT

public:
    /// The options a new document component starts with.
    static constexpr TXMLDocOptions DefaultOptions {doNodeAutoCreate | doAttrNull | doAutoPrefix | doNamespaceDecl};

    explicit TXMLDocument(QObject *owner = nullptr);
    ~TXMLDocument() override;

    void *QueryInterface(const QUuid &iid) override;
    void AddRef() noexcept override {}
    void Release() noexcept override {}

    bool Active() const override { return documentNode_.get() != nullptr; }
    Ref<IXMLNode> DocumentElement() override;
    Ref<IXMLNode> GetDocBinding(const QString &tagName, NodeFactory factory, const QString &namespaceURI) override;
    void LoadFromFile(const QString &fileName) override;
    void LoadFromXML(const QByteArray &xml) override;
    void SetOptions(TXMLDocOptions options) override;

private:
    void Activate(std::unique_ptr<XMLDocumentData> data);
    /// What a failure to load names: the file `fileName`, or the text when it is null. Made
    /// only for a failure, as a load that succeeds needs no words.
    static QString sourceOf(const QString *fileName);
    /// A buffer of `size` bytes from pugixml's allocator; raises when there is no memory.
    static char *allocate(size_t size, const QString *fileName);
    /// Parses `buffer`, which the document takes over; a fault raises an Exception that begins
    /// with sourceOf(fileName) and gives the fault's place in `text()`, the original text.
    void Load(char *buffer, size_t size, const QString *fileName, const std::function<QByteArray()> &text);

    TXMLDocOptions options_ = DefaultOptions;
    /// The document node; a reference to it keeps the document alive.
    Ref<TXMLNode> documentNode_;
    XMLDocumentData *data_ = nullptr;
};
