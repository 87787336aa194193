// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

// The typed binding of the forecast document: one node class and one interface for each bound
// element. Every property looks its node up by name on every call, in the list of children or
// attributes of its own node object (listed from the document when first needed), and reads
// the value from the document; with the document's node auto-creation on, a missing element
// or attribute is created empty as it is read, so a missing text reads as empty text and a
// missing integer raises a conversion error.

#include "core/platform/xml_document.h"

// Gives typed access to a weather forecast held as XML. BindWeatherData turns a document into its
// root node object, and a caller walks from there through getters to the place, the sun times and
// the collection of days, then down to one day's details. The first half declares abstract
// interfaces; the second declares a TXML class for each, built on TXMLNode or, for the day
// collection, on TXMLNodeCollection. Getters for nested elements return Ref handles to further
// bound nodes, while plain values have a getter and a setter. The forward declarations let
// interfaces name node types defined further down.
class IXMLweatherdataType;
class IXMLlocationType;
class IXMLlocationType2;
class IXMLmetaType;
class IXMLsunType;
class IXMLforecastType;
class IXMLtimeType;
class IXMLsymbolType;
class IXMLwindDirectionType;
class IXMLwindSpeedType;
class IXMLtemperatureType;
class IXMLpressureType;
class IXMLhumidityType;
class IXMLcloudsType;

/// "weatherdata": the document element: the place and its forecast.
class IXMLweatherdataType : public virtual IXMLNode
{
public:
    // The identifier belongs to this interface alone. An interface added by copying this one needs
    // a new value, since two interfaces sharing one could not be told apart by it.
    static constexpr QUuid IID = InterfaceId("{CB9D4EA5-4549-491B-B063-630719CCFFF0}");

    // This is the outer of two nested "location" elements; the coordinates are one level deeper,
    // reached by calling Location again on the result.
    virtual Ref<IXMLlocationType> Location() = 0;
    // Credit is the one plain value at this level, so it alone has a setter. The content of the
    // four nested elements is changed through the node that each getter returns.
    virtual QString Credit() = 0;
    virtual Ref<IXMLmetaType> Meta() = 0;
    virtual Ref<IXMLsunType> Sun() = 0;
    virtual Ref<IXMLforecastType> Forecast() = 0;
    virtual void SetCredit(const QString &Value) = 0;
};

/// "location": the place.
class IXMLlocationType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{C2D94344-EB4C-4834-9276-4EA324A78231}");

    virtual QString Name() = 0;
    virtual QString Type() = 0;
    virtual QString Country() = 0;
    // Text here, although FoldThreeHourForecast reads the same element as a whole number of
    // seconds to add to UTC, for example "3600" for one hour ahead. A caller that calculates with
    // it has to convert it.
    virtual QString Timezone() = 0;
    // The nested element has the same name as its parent but other content, hence the separate
    // type. Mixing the two up would look for the coordinates one level too high.
    virtual Ref<IXMLlocationType2> Location() = 0;
    virtual void SetName(const QString &Value) = 0;
    virtual void SetType(const QString &Value) = 0;
    virtual void SetCountry(const QString &Value) = 0;
    virtual void SetTimezone(const QString &Value) = 0;
};

/// "location": the place's coordinates.
class IXMLlocationType2 : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{8477A53D-8D07-4EB8-A97E-C150F45B9782}");

    // Altitude and Geobaseid are the integers of this element, so they can raise on a missing
    // value where the text getters return empty text.
    virtual int Altitude() = 0;
    // Latitude and Longitude are handed out as text; a caller that needs numbers converts them and
    // decides what an empty text means.
    virtual QString Latitude() = 0;
    virtual QString Longitude() = 0;
    virtual QString Geobase() = 0;
    virtual int Geobaseid() = 0;
    virtual void SetAltitude(int Value) = 0;
    virtual void SetLatitude(const QString &Value) = 0;
    virtual void SetLongitude(const QString &Value) = 0;
    virtual void SetGeobase(const QString &Value) = 0;
    virtual void SetGeobaseid(int Value) = 0;
};

/// "meta": when the forecast was made.
class IXMLmetaType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{D90D5A15-198E-4FB0-ACB7-D93C5E8C5FD0}");

    // The three moments are plain text: no date type appears in the interface, so parsing and any
    // time zone handling are up to the caller.
    virtual QString Lastupdate() = 0;
    virtual QString Calctime() = 0;
    virtual QString Nextupdate() = 0;
    virtual void SetLastupdate(const QString &Value) = 0;
    virtual void SetCalctime(const QString &Value) = 0;
    virtual void SetNextupdate(const QString &Value) = 0;
};

/// "sun": sunrise and sunset.
class IXMLsunType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{B5CAFA86-2806-4F42-8D87-086F07FC0FAA}");

    // Sunrise belongs to the whole document, not to one day: "sun" is a sibling of "forecast", so
    // the days below it have no sun times of their own.
    virtual QString Rise() = 0;
    // This is the getter for sunset, not a setter; its counterpart is SetSet.
    virtual QString Set() = 0;
    virtual void SetRise(const QString &Value) = 0;
    virtual void SetSet(const QString &Value) = 0;
};

/// "forecast": the forecast days: its "time" children.
class IXMLforecastType : public virtual IXMLNodeCollection
{
public:
    // A document written by FoldThreeHourForecast holds one to three days, so code looping over
    // them must go by the actual number of items and not assume three.
    static constexpr QUuid IID = InterfaceId("{7A0D85A4-D3C8-47E5-92DB-78DE320C6A5D}");

    /// Day `Index` (from 0) of the "time" items; outside them raises "List index out of bounds (%d)".
    virtual Ref<IXMLtimeType> Time(int Index) = 0;
    /// Appends a new "time" element and returns it.
    virtual Ref<IXMLtimeType> AppendTime() = 0;
    /// Inserts a new "time" element at `Index` of the child list and returns it.
    virtual Ref<IXMLtimeType> InsertTime(int Index) = 0;
};

/// "time": one forecast day.
class IXMLtimeType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{19F10313-CEF4-4081-8DA6-0435867F1520}");

    // FoldThreeHourForecast writes this as year, month and day with leading zeros, for example
    // "2026-03-09", so texts of four-digit years sort in date order.
    virtual QString Day() = 0;
    // In a folded document the symbol comes from the most severe daylight step of the day, or from
    // the whole day when it has no daylight step.
    virtual Ref<IXMLsymbolType> Symbol() = 0;
    // FoldThreeHourForecast writes no precipitation element, so on a folded document this has
    // nothing to read and gives empty text under node auto-creation.
    virtual QString Precipitation() = 0;
    // A folded day takes direction and speed from the same step, its windiest. When no step has a
    // readable speed, both elements are left out; with auto-creation on, asking the direction for
    // Deg then raises a conversion error.
    virtual Ref<IXMLwindDirectionType> WindDirection() = 0;
    virtual Ref<IXMLwindSpeedType> WindSpeed() = 0;
    virtual Ref<IXMLtemperatureType> Temperature() = 0;
    // Pressure, humidity and clouds of a folded day are those of the step that supplied the
    // symbol, not averages over the day. Each is left out when that step lacks it.
    virtual Ref<IXMLpressureType> Pressure() = 0;
    virtual Ref<IXMLhumidityType> Humidity() = 0;
    virtual Ref<IXMLcloudsType> Clouds() = 0;
    virtual void SetDay(const QString &Value) = 0;
    virtual void SetPrecipitation(const QString &Value) = 0;
};

/// "symbol": the day's condition.
class IXMLsymbolType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{5B351DC4-213E-45E4-B166-A7D3E792267D}");

    // The fold copies the number only when the chosen step has one, so this can raise on a folded
    // document too.
    virtual int Number() = 0;
    virtual QString Name() = 0;
    // In a folded document a present value is cut to two characters and given a final "d", so it
    // names the day picture even when the step was at night.
    virtual QString Var() = 0;
    virtual void SetNumber(int Value) = 0;
    virtual void SetName(const QString &Value) = 0;
    virtual void SetVar(const QString &Value) = 0;
};

/// "windDirection": the wind's direction.
class IXMLwindDirectionType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{5AC88324-21C1-477E-9A49-679B78523B7B}");

    // Deg is an integer, so a missing value raises, while Code and Name just come back empty.
    virtual int Deg() = 0;
    virtual QString Code() = 0;
    virtual QString Name() = 0;
    virtual void SetDeg(int Value) = 0;
    virtual void SetCode(const QString &Value) = 0;
    virtual void SetName(const QString &Value) = 0;
};

/// "windSpeed": the wind's speed.
class IXMLwindSpeedType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{E02E9F78-726C-48AB-83E1-2A65B7179ACD}");

    // Text, so that a missing speed can be read without an error. The fold compares the same
    // attribute as a floating-point number.
    virtual QString Mps() = 0;
    virtual QString Name() = 0;
    virtual void SetMps(const QString &Value) = 0;
    virtual void SetName(const QString &Value) = 0;
};

/// "temperature": the day's temperatures.
class IXMLtemperatureType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{0849561C-506B-4EC4-961D-97137F530B9A}");

    // A folded document carries only the "min" and "max" attributes here. Day, Night, Eve and Morn
    // have no source in it and read as empty, so a caller must be ready for that.
    virtual QString Day() = 0;
    // In a folded day Min and Max usually come from different steps, and both are the source's own
    // text, not a reformatted number.
    virtual QString Min() = 0;
    virtual QString Max() = 0;
    virtual QString Night() = 0;
    virtual QString Eve() = 0;
    virtual QString Morn() = 0;
    virtual void SetDay(const QString &Value) = 0;
    virtual void SetMin(const QString &Value) = 0;
    virtual void SetMax(const QString &Value) = 0;
    virtual void SetNight(const QString &Value) = 0;
    virtual void SetEve(const QString &Value) = 0;
    virtual void SetMorn(const QString &Value) = 0;
};

/// "pressure": the air pressure.
class IXMLpressureType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{B83FF05B-9DF7-42C1-885F-D78474F17071}");

    virtual QString Unit() = 0;
    // Text here and in the clouds element, but an integer in the humidity element; code shared
    // between the three must allow for the difference.
    virtual QString Value() = 0;
    virtual void SetUnit(const QString &Value) = 0;
    // Inside the body of an implementation the parameter hides the getter of the same name, so
    // calling the getter there needs a qualified name or this.
    virtual void SetValue(const QString &Value) = 0;
};

/// "humidity": the humidity.
class IXMLhumidityType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{853B0111-02CE-4E99-B479-1087628B01D8}");

    // As an integer this raises when the element has no value, unlike Unit beside it.
    virtual int Value() = 0;
    virtual QString Unit() = 0;
    virtual void SetValue(int Value) = 0;
    virtual void SetUnit(const QString &Value) = 0;
};

/// "clouds": the cloud cover.
class IXMLcloudsType : public virtual IXMLNode
{
public:
    static constexpr QUuid IID = InterfaceId("{A54264C9-C07C-4A4E-9F2B-7C2EE9377B93}");

    virtual QString Value() = 0;
    // Value is text and All is an integer within the same element, so All can raise where Value
    // returns empty text.
    virtual int All() = 0;
    virtual QString Unit() = 0;
    virtual void SetValue(const QString &Value) = 0;
    virtual void SetAll(int Value) = 0;
    virtual void SetUnit(const QString &Value) = 0;
};

// Like the classes after it, this one joins a node base with its interface through TImplements and
// inherits the constructors. None of them declares a data member, so no value is cached at this
// level.
class TXMLweatherdataType : public TImplements<TXMLNode, IXMLweatherdataType>
{
public:
    using TImplements::TImplements;
    // Overridden here and in the location, forecast and time classes, which are the ones whose
    // getters return typed child nodes. The other classes hand out plain values and inherit the
    // base version.
    void AfterConstruction() override;

    // The override keyword ties each declaration to its interface: changing a signature in one
    // place and not in the other stops the build.
    Ref<IXMLlocationType> Location() override;
    QString Credit() override;
    Ref<IXMLmetaType> Meta() override;
    Ref<IXMLsunType> Sun() override;
    Ref<IXMLforecastType> Forecast() override;
    void SetCredit(const QString &Value) override;

protected:
    // With a protected destructor, outside code can neither delete the object through this class
    // nor create it on the stack; callers hold it as a Ref to the interface.
    ~TXMLweatherdataType() override = default;
};

class TXMLlocationType : public TImplements<TXMLNode, IXMLlocationType>
{
public:
    using TImplements::TImplements;
    void AfterConstruction() override;

    QString Name() override;
    QString Type() override;
    QString Country() override;
    QString Timezone() override;
    Ref<IXMLlocationType2> Location() override;
    void SetName(const QString &Value) override;
    void SetType(const QString &Value) override;
    void SetCountry(const QString &Value) override;
    void SetTimezone(const QString &Value) override;

protected:
    ~TXMLlocationType() override = default;
};

// A leaf class: its getters return text and integers only, so it has no AfterConstruction of its
// own.
class TXMLlocationType2 : public TImplements<TXMLNode, IXMLlocationType2>
{
public:
    using TImplements::TImplements;

    int Altitude() override;
    QString Latitude() override;
    QString Longitude() override;
    QString Geobase() override;
    int Geobaseid() override;
    void SetAltitude(int Value) override;
    void SetLatitude(const QString &Value) override;
    void SetLongitude(const QString &Value) override;
    void SetGeobase(const QString &Value) override;
    void SetGeobaseid(int Value) override;

protected:
    ~TXMLlocationType2() override = default;
};

class TXMLmetaType : public TImplements<TXMLNode, IXMLmetaType>
{
public:
    using TImplements::TImplements;

    QString Lastupdate() override;
    QString Calctime() override;
    QString Nextupdate() override;
    void SetLastupdate(const QString &Value) override;
    void SetCalctime(const QString &Value) override;
    void SetNextupdate(const QString &Value) override;

protected:
    ~TXMLmetaType() override = default;
};

class TXMLsunType : public TImplements<TXMLNode, IXMLsunType>
{
public:
    using TImplements::TImplements;

    QString Rise() override;
    QString Set() override;
    void SetRise(const QString &Value) override;
    void SetSet(const QString &Value) override;

protected:
    ~TXMLsunType() override = default;
};

// The one class here built on TXMLNodeCollection, because a forecast is a list of like children
// and not a fixed set of named ones.
class TXMLforecastType : public TImplements<TXMLNodeCollection, IXMLforecastType>
{
public:
    using TImplements::TImplements;
    void AfterConstruction() override;

    Ref<IXMLtimeType> Time(int Index) override;
    Ref<IXMLtimeType> AppendTime() override;
    // Here the index is a position in the child list, whereas Time counts "time" items. The two
    // match only while the forecast holds no other kind of child before that place.
    Ref<IXMLtimeType> InsertTime(int Index) override;

protected:
    ~TXMLforecastType() override = default;
};

class TXMLtimeType : public TImplements<TXMLNode, IXMLtimeType>
{
public:
    using TImplements::TImplements;
    void AfterConstruction() override;

    QString Day() override;
    Ref<IXMLsymbolType> Symbol() override;
    QString Precipitation() override;
    Ref<IXMLwindDirectionType> WindDirection() override;
    Ref<IXMLwindSpeedType> WindSpeed() override;
    Ref<IXMLtemperatureType> Temperature() override;
    Ref<IXMLpressureType> Pressure() override;
    Ref<IXMLhumidityType> Humidity() override;
    Ref<IXMLcloudsType> Clouds() override;
    void SetDay(const QString &Value) override;
    void SetPrecipitation(const QString &Value) override;

protected:
    ~TXMLtimeType() override = default;
};

class TXMLsymbolType : public TImplements<TXMLNode, IXMLsymbolType>
{
public:
    using TImplements::TImplements;

    int Number() override;
    QString Name() override;
    QString Var() override;
    void SetNumber(int Value) override;
    void SetName(const QString &Value) override;
    void SetVar(const QString &Value) override;

protected:
    ~TXMLsymbolType() override = default;
};

class TXMLwindDirectionType : public TImplements<TXMLNode, IXMLwindDirectionType>
{
public:
    using TImplements::TImplements;

    int Deg() override;
    QString Code() override;
    QString Name() override;
    void SetDeg(int Value) override;
    void SetCode(const QString &Value) override;
    void SetName(const QString &Value) override;

protected:
    ~TXMLwindDirectionType() override = default;
};

class TXMLwindSpeedType : public TImplements<TXMLNode, IXMLwindSpeedType>
{
public:
    using TImplements::TImplements;

    QString Mps() override;
    QString Name() override;
    void SetMps(const QString &Value) override;
    void SetName(const QString &Value) override;

protected:
    ~TXMLwindSpeedType() override = default;
};

class TXMLtemperatureType : public TImplements<TXMLNode, IXMLtemperatureType>
{
public:
    using TImplements::TImplements;

    QString Day() override;
    QString Min() override;
    QString Max() override;
    QString Night() override;
    QString Eve() override;
    QString Morn() override;
    void SetDay(const QString &Value) override;
    void SetMin(const QString &Value) override;
    void SetMax(const QString &Value) override;
    void SetNight(const QString &Value) override;
    void SetEve(const QString &Value) override;
    void SetMorn(const QString &Value) override;

protected:
    ~TXMLtemperatureType() override = default;
};

class TXMLpressureType : public TImplements<TXMLNode, IXMLpressureType>
{
public:
    using TImplements::TImplements;

    QString Unit() override;
    QString Value() override;
    void SetUnit(const QString &Value) override;
    void SetValue(const QString &Value) override;

protected:
    ~TXMLpressureType() override = default;
};

class TXMLhumidityType : public TImplements<TXMLNode, IXMLhumidityType>
{
public:
    using TImplements::TImplements;

    int Value() override;
    QString Unit() override;
    void SetValue(int Value) override;
    void SetUnit(const QString &Value) override;

protected:
    ~TXMLhumidityType() override = default;
};

class TXMLcloudsType : public TImplements<TXMLNode, IXMLcloudsType>
{
public:
    using TImplements::TImplements;

    QString Value() override;
    int All() override;
    QString Unit() override;
    void SetValue(const QString &Value) override;
    void SetAll(int Value) override;
    void SetUnit(const QString &Value) override;

protected:
    ~TXMLcloudsType() override = default;
};

/// The document element "weatherdata" of `Doc`, bound afresh; null when the document element
/// has another name. Creates the element when the document has none.
Ref<IXMLweatherdataType> BindWeatherData(const Ref<IXMLDocument> &Doc);
/// The same for a document component.
Ref<IXMLweatherdataType> BindWeatherData(TXMLDocument *Doc);
