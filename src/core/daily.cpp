// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#include "core/daily.h"

#include <optional>

// The ways a property reaches its node, each looked up anew on every call.
namespace {
// Gives typed access to a weather document: each property is a child element or an attribute of
// the node it is called on, reached through the small helpers here. A caller enters at the root
// with BindWeatherData and steps down through Location or Forecast and Time to the values. Classes
// with typed children register in AfterConstruction which class is created for which tag, and
// childElement then queries the child for the matching interface. Setters write straight into the
// node, so a later getter reads the document and not a copy.
template<class I>
Ref<I> childElement(TXMLNode &node, XMLName tagName)
{
    return node.ChildNode(tagName).Query<I>();
}

QString textElement(TXMLNode &node, XMLName tagName)
{
    return node.ChildNode(tagName).Text();
}

void setTextElement(TXMLNode &node, XMLName tagName, const QString &value)
{
    node.ChildNode(tagName).SetNodeValue(Variant(value));
}

// Hands the text on unconverted, so a temperature or coordinate keeps the digits the document
// gives it.
QString textAttribute(TXMLNode &node, XMLName name)
{
    return node.AttributeText(name);
}

// A number of at most nine decimal digits, with a minus sign or none, as it stands in the
// document; nothing for any other text.
std::optional<int> shortDecimal(const char *text)
{
    // Expects text ending in a zero byte. For -12 the sign is skipped, value goes 1, then 12,
    // count ends at 2 and the result is -12.
    const bool negative = *text == '-';
    const char *digits = negative ? text + 1 : text;
    int value = 0;
    int count = 0;
    for (; digits[count] >= '0' && digits[count] <= '9'; ++count) {
        // Tested before a tenth digit is added: nine digits reach at most 999999999, which fits a
        // 32-bit int, while ten could overflow. Leading zeros count as digits too.
        if (count == 9)
            return std::nullopt;
        value = value * 10 + (digits[count] - '0');
    }
    // The number must be the whole text: a lone minus sign has no digits, and 12.5 or 12 followed
    // by a blank stops before the end.
    if (count == 0 || digits[count] != '\0')
        return std::nullopt;
    return negative ? -value : value;
}

// Plain numbers are answered from the UTF-8 text without building a QString or a Variant. Texts
// such as +5, 2.5 or a ten-digit number take the second path, where ToInt alone decides the
// result.
int integerAttribute(TXMLNode &node, XMLName name)
{
    // The usual number read where it stands; any other text as a node's value reads as an
    // integer (empty text is the null variant).
    if (const std::optional<int> number = shortDecimal(node.AttributeUtf8(name)))
        return *number;
    const QString text = node.AttributeText(name);
    return (text.isEmpty() ? Variant() : Variant(text)).ToInt();
}
} // namespace

// The result can be null and must be tested before use; readForecast on the command line takes
// null to mean that the document is not a forecast.
Ref<IXMLweatherdataType> BindWeatherData(const Ref<IXMLDocument> &Doc)
{
    return Supports<IXMLweatherdataType>(
        Doc->GetDocBinding(QStringLiteral("weatherdata"), &CreateNode<TXMLweatherdataType>, QString()));
}

// For a document held as a plain object, as in readForecast. There the returned reference is
// declared after the document and is therefore released before it; keep that order in new callers.
Ref<IXMLweatherdataType> BindWeatherData(TXMLDocument *Doc)
{
    return BindWeatherData(Supports<IXMLDocument>(static_cast<IXMLDocument *>(Doc)));
}

// --- TXMLweatherdataType ---

void TXMLweatherdataType::AfterConstruction()
{
    // Built once, on the first construction, and shared by all nodes of this class. The credit
    // element has no entry because it is read as plain text, not through an interface of its own.
    static const ChildClassTable children {
        {"location", &CreateNode<TXMLlocationType>},
        {"meta", &CreateNode<TXMLmetaType>},
        {"sun", &CreateNode<TXMLsunType>},
        {"forecast", &CreateNode<TXMLforecastType>},
    };
    // Registered before the base class's AfterConstruction, so that whatever that does with
    // children already finds the table.
    RegisterChildNodes(children);
    TXMLNode::AfterConstruction();
}

Ref<IXMLlocationType> TXMLweatherdataType::Location()
{
    return childElement<IXMLlocationType>(*this, "location");
}

QString TXMLweatherdataType::Credit()
{
    return textElement(*this, "credit");
}

Ref<IXMLmetaType> TXMLweatherdataType::Meta()
{
    return childElement<IXMLmetaType>(*this, "meta");
}

Ref<IXMLsunType> TXMLweatherdataType::Sun()
{
    return childElement<IXMLsunType>(*this, "sun");
}

Ref<IXMLforecastType> TXMLweatherdataType::Forecast()
{
    return childElement<IXMLforecastType>(*this, "forecast");
}

void TXMLweatherdataType::SetCredit(const QString &Value)
{
    setTextElement(*this, "credit", Value);
}

// --- TXMLlocationType ---

void TXMLlocationType::AfterConstruction()
{
    // The same tag stands for another class one level down: a location inside a location is a
    // TXMLlocationType2, while the root's table maps it to TXMLlocationType.
    static const ChildClassTable children {
        {"location", &CreateNode<TXMLlocationType2>},
    };
    RegisterChildNodes(children);
    TXMLNode::AfterConstruction();
}

QString TXMLlocationType::Name()
{
    return textElement(*this, "name");
}

QString TXMLlocationType::Type()
{
    return textElement(*this, "type");
}

// The command line does not come through here: it looks for the element with FindNode, so that it
// can tell an absent country and use an empty text.
QString TXMLlocationType::Country()
{
    return textElement(*this, "country");
}

QString TXMLlocationType::Timezone()
{
    return textElement(*this, "timezone");
}

Ref<IXMLlocationType2> TXMLlocationType::Location()
{
    return childElement<IXMLlocationType2>(*this, "location");
}

void TXMLlocationType::SetName(const QString &Value)
{
    setTextElement(*this, "name", Value);
}

void TXMLlocationType::SetType(const QString &Value)
{
    setTextElement(*this, "type", Value);
}

void TXMLlocationType::SetCountry(const QString &Value)
{
    setTextElement(*this, "country", Value);
}

void TXMLlocationType::SetTimezone(const QString &Value)
{
    setTextElement(*this, "timezone", Value);
}

// --- TXMLlocationType2 ---

int TXMLlocationType2::Altitude()
{
    return integerAttribute(*this, "altitude");
}

// Text, unlike the altitude beside it, so no digits are lost to a conversion to a number.
QString TXMLlocationType2::Latitude()
{
    return textAttribute(*this, "latitude");
}

QString TXMLlocationType2::Longitude()
{
    return textAttribute(*this, "longitude");
}

QString TXMLlocationType2::Geobase()
{
    return textAttribute(*this, "geobase");
}

int TXMLlocationType2::Geobaseid()
{
    return integerAttribute(*this, "geobaseid");
}

void TXMLlocationType2::SetAltitude(int Value)
{
    SetAttribute(QStringLiteral("altitude"), Variant(Value));
}

void TXMLlocationType2::SetLatitude(const QString &Value)
{
    SetAttribute(QStringLiteral("latitude"), Variant(Value));
}

void TXMLlocationType2::SetLongitude(const QString &Value)
{
    SetAttribute(QStringLiteral("longitude"), Variant(Value));
}

void TXMLlocationType2::SetGeobase(const QString &Value)
{
    SetAttribute(QStringLiteral("geobase"), Variant(Value));
}

void TXMLlocationType2::SetGeobaseid(int Value)
{
    SetAttribute(QStringLiteral("geobaseid"), Variant(Value));
}

// --- TXMLmetaType ---

QString TXMLmetaType::Lastupdate()
{
    // The three properties of this class are the texts of child elements; those of the sun class
    // below are attributes of the node itself.
    return textElement(*this, "lastupdate");
}

QString TXMLmetaType::Calctime()
{
    return textElement(*this, "calctime");
}

QString TXMLmetaType::Nextupdate()
{
    return textElement(*this, "nextupdate");
}

void TXMLmetaType::SetLastupdate(const QString &Value)
{
    setTextElement(*this, "lastupdate", Value);
}

void TXMLmetaType::SetCalctime(const QString &Value)
{
    setTextElement(*this, "calctime", Value);
}

void TXMLmetaType::SetNextupdate(const QString &Value)
{
    setTextElement(*this, "nextupdate", Value);
}

// --- TXMLsunType ---

QString TXMLsunType::Rise()
{
    return textAttribute(*this, "rise");
}

// A getter in spite of its name: it reads the attribute called set, and SetSet writes it.
QString TXMLsunType::Set()
{
    return textAttribute(*this, "set");
}

void TXMLsunType::SetRise(const QString &Value)
{
    SetAttribute(QStringLiteral("rise"), Variant(Value));
}

void TXMLsunType::SetSet(const QString &Value)
{
    SetAttribute(QStringLiteral("set"), Variant(Value));
}

// --- TXMLforecastType ---

void TXMLforecastType::AfterConstruction()
{
    static const ChildClassTable children {
        {"time", &CreateNode<TXMLtimeType>},
    };
    RegisterChildNodes(children);
    // The item tag has to stay the same as the key in the table above, and the item interface the
    // same as the one Time queries for.
    SetItemTag("time");
    SetItemInterface(IXMLtimeType::IID);
    TXMLNodeCollection::AfterConstruction();
}

// The index starts at 0 and is not checked here. The command line stays below both 3 and Count, so
// with two days it asks for 0 and 1.
Ref<IXMLtimeType> TXMLforecastType::Time(int Index)
{
    return ItemNode(Index).Query<IXMLtimeType>();
}

Ref<IXMLtimeType> TXMLforecastType::AppendTime()
{
    // The position -1 stands for the end of the collection, where InsertTime passes a real index.
    return Supports<IXMLtimeType>(AddItem(-1));
}

Ref<IXMLtimeType> TXMLforecastType::InsertTime(int Index)
{
    return Supports<IXMLtimeType>(AddItem(Index));
}

// --- TXMLtimeType ---

void TXMLtimeType::AfterConstruction()
{
    // Seven children have a class of their own; precipitation is missing here because its property
    // is the element's text.
    static const ChildClassTable children {
        {"symbol", &CreateNode<TXMLsymbolType>},       {"windDirection", &CreateNode<TXMLwindDirectionType>},
        {"windSpeed", &CreateNode<TXMLwindSpeedType>}, {"temperature", &CreateNode<TXMLtemperatureType>},
        {"pressure", &CreateNode<TXMLpressureType>},   {"humidity", &CreateNode<TXMLhumidityType>},
        {"clouds", &CreateNode<TXMLcloudsType>},
    };
    RegisterChildNodes(children);
    TXMLNode::AfterConstruction();
}

// The date of the forecast day, from which the command line also derives the weekday. The
// temperature class has a Day too, which reads an attribute of a different element.
QString TXMLtimeType::Day()
{
    return textAttribute(*this, "day");
}

Ref<IXMLsymbolType> TXMLtimeType::Symbol()
{
    return childElement<IXMLsymbolType>(*this, "symbol");
}

QString TXMLtimeType::Precipitation()
{
    return textElement(*this, "precipitation");
}

Ref<IXMLwindDirectionType> TXMLtimeType::WindDirection()
{
    return childElement<IXMLwindDirectionType>(*this, "windDirection");
}

Ref<IXMLwindSpeedType> TXMLtimeType::WindSpeed()
{
    return childElement<IXMLwindSpeedType>(*this, "windSpeed");
}

Ref<IXMLtemperatureType> TXMLtimeType::Temperature()
{
    return childElement<IXMLtemperatureType>(*this, "temperature");
}

Ref<IXMLpressureType> TXMLtimeType::Pressure()
{
    return childElement<IXMLpressureType>(*this, "pressure");
}

Ref<IXMLhumidityType> TXMLtimeType::Humidity()
{
    return childElement<IXMLhumidityType>(*this, "humidity");
}

Ref<IXMLcloudsType> TXMLtimeType::Clouds()
{
    return childElement<IXMLcloudsType>(*this, "clouds");
}

void TXMLtimeType::SetDay(const QString &Value)
{
    SetAttribute(QStringLiteral("day"), Variant(Value));
}

void TXMLtimeType::SetPrecipitation(const QString &Value)
{
    setTextElement(*this, "precipitation", Value);
}

// --- TXMLsymbolType ---

int TXMLsymbolType::Number()
{
    return integerAttribute(*this, "number");
}

QString TXMLsymbolType::Name()
{
    return textAttribute(*this, "name");
}

QString TXMLsymbolType::Var()
{
    return textAttribute(*this, "var");
}

void TXMLsymbolType::SetNumber(int Value)
{
    SetAttribute(QStringLiteral("number"), Variant(Value));
}

void TXMLsymbolType::SetName(const QString &Value)
{
    SetAttribute(QStringLiteral("name"), Variant(Value));
}

void TXMLsymbolType::SetVar(const QString &Value)
{
    SetAttribute(QStringLiteral("var"), Variant(Value));
}

// --- TXMLwindDirectionType ---

int TXMLwindDirectionType::Deg()
{
    return integerAttribute(*this, "deg");
}

QString TXMLwindDirectionType::Code()
{
    return textAttribute(*this, "code");
}

QString TXMLwindDirectionType::Name()
{
    return textAttribute(*this, "name");
}

void TXMLwindDirectionType::SetDeg(int Value)
{
    SetAttribute(QStringLiteral("deg"), Variant(Value));
}

void TXMLwindDirectionType::SetCode(const QString &Value)
{
    SetAttribute(QStringLiteral("code"), Variant(Value));
}

void TXMLwindDirectionType::SetName(const QString &Value)
{
    SetAttribute(QStringLiteral("name"), Variant(Value));
}

// --- TXMLwindSpeedType ---

QString TXMLwindSpeedType::Mps()
{
    return textAttribute(*this, "mps");
}

QString TXMLwindSpeedType::Name()
{
    return textAttribute(*this, "name");
}

void TXMLwindSpeedType::SetMps(const QString &Value)
{
    SetAttribute(QStringLiteral("mps"), Variant(Value));
}

void TXMLwindSpeedType::SetName(const QString &Value)
{
    SetAttribute(QStringLiteral("name"), Variant(Value));
}

// --- TXMLtemperatureType ---

QString TXMLtemperatureType::Day()
{
    return textAttribute(*this, "day");
}

// Min and Max are the two temperatures the command line prints, as lowest and highest.
QString TXMLtemperatureType::Min()
{
    return textAttribute(*this, "min");
}

QString TXMLtemperatureType::Max()
{
    return textAttribute(*this, "max");
}

QString TXMLtemperatureType::Night()
{
    return textAttribute(*this, "night");
}

QString TXMLtemperatureType::Eve()
{
    return textAttribute(*this, "eve");
}

QString TXMLtemperatureType::Morn()
{
    return textAttribute(*this, "morn");
}

void TXMLtemperatureType::SetDay(const QString &Value)
{
    SetAttribute(QStringLiteral("day"), Variant(Value));
}

void TXMLtemperatureType::SetMin(const QString &Value)
{
    SetAttribute(QStringLiteral("min"), Variant(Value));
}

void TXMLtemperatureType::SetMax(const QString &Value)
{
    SetAttribute(QStringLiteral("max"), Variant(Value));
}

void TXMLtemperatureType::SetNight(const QString &Value)
{
    SetAttribute(QStringLiteral("night"), Variant(Value));
}

void TXMLtemperatureType::SetEve(const QString &Value)
{
    SetAttribute(QStringLiteral("eve"), Variant(Value));
}

void TXMLtemperatureType::SetMorn(const QString &Value)
{
    SetAttribute(QStringLiteral("morn"), Variant(Value));
}

// --- TXMLpressureType ---

QString TXMLpressureType::Unit()
{
    return textAttribute(*this, "unit");
}

// Text here, while the humidity class reads an attribute of the same name as an integer; the two
// cannot be swapped.
QString TXMLpressureType::Value()
{
    return textAttribute(*this, "value");
}

void TXMLpressureType::SetUnit(const QString &Value)
{
    // In this setter and its neighbours the parameter Value hides the getter of the same name.
    SetAttribute(QStringLiteral("unit"), Variant(Value));
}

void TXMLpressureType::SetValue(const QString &Value)
{
    SetAttribute(QStringLiteral("value"), Variant(Value));
}

// --- TXMLhumidityType ---

int TXMLhumidityType::Value()
{
    return integerAttribute(*this, "value");
}

QString TXMLhumidityType::Unit()
{
    return textAttribute(*this, "unit");
}

void TXMLhumidityType::SetValue(int Value)
{
    SetAttribute(QStringLiteral("value"), Variant(Value));
}

void TXMLhumidityType::SetUnit(const QString &Value)
{
    SetAttribute(QStringLiteral("unit"), Variant(Value));
}

// --- TXMLcloudsType ---

QString TXMLcloudsType::Value()
{
    return textAttribute(*this, "value");
}

// The integer of the pair: All goes through integerAttribute, whereas Value above hands on its
// attribute as text.
int TXMLcloudsType::All()
{
    return integerAttribute(*this, "all");
}

QString TXMLcloudsType::Unit()
{
    return textAttribute(*this, "unit");
}

void TXMLcloudsType::SetValue(const QString &Value)
{
    SetAttribute(QStringLiteral("value"), Variant(Value));
}

void TXMLcloudsType::SetAll(int Value)
{
    SetAttribute(QStringLiteral("all"), Variant(Value));
}

void TXMLcloudsType::SetUnit(const QString &Value)
{
    SetAttribute(QStringLiteral("unit"), Variant(Value));
}
