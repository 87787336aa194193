// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

// Places of one name without a key: which results carry the name typed, the dialog that asks
// which one is meant, the click that goes on with the place chosen, and the choice kept.

#include "core/chosen_places.h"
#include "core/open_meteo.h"
#include "forecast_fixture.h"
#include "place_dialog.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A place found with the name, province, country and kind given (coordinates of no matter).
FoundPlace place(const char *name, const char *admin1 = "", const char *country = "", const char *featureCode = "PPL")
{
    return {QString::fromUtf8(name),   QStringLiteral("XX"),       QStringLiteral("1"),           QStringLiteral("2"),
            QString::fromUtf8(admin1), QString::fromUtf8(country), QString::fromUtf8(featureCode)};
}

QStringList rowsOf(const std::vector<FoundPlace> &places)
{
    QStringList rows;
    for (const FoundPlace &found : places)
        rows << PlaceRow(found);
    return rows;
}

// Works the place dialog by keyboard, as a person would: `downs` times Down, then Enter, or
// Escape when `downs` is negative. Records what the dialog showed.
class PlaceChoosing
{
public:
    explicit PlaceChoosing(int downs)
    {
        previous_ = SetDialogDriver([this, downs](QDialog &dialog) {
            auto *placeDialog = qobject_cast<TPlaceDialog *>(&dialog);
            if (!placeDialog)
                return int(QDialog::Rejected);
            ++asked;
            owner = dialog.parentWidget();
            caption = dialog.windowTitle();
            question = childNamed<QLabel>(placeDialog, "lblQuestion")->text();
            auto *list = childNamed<QListWidget>(placeDialog, "lstPlaces");
            spokenQuestion = QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name);
            rows.clear();
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
            firstSelected = list->currentRow() == 0 && list->item(0)->isSelected();
            dialog.show();
            focused = QTest::qWaitForWindowActive(&dialog) && QApplication::focusWidget() == list;
            if (downs < 0) {
                QTest::keyClick(list, Qt::Key_Escape);
            } else {
                for (int i = 0; i < downs; ++i)
                    QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
            }
            return dialog.result();
        });
    }
    ~PlaceChoosing() { SetDialogDriver(std::move(previous_)); }
    PlaceChoosing(const PlaceChoosing &) = delete;
    PlaceChoosing &operator=(const PlaceChoosing &) = delete;

    int asked = 0;
    QWidget *owner = nullptr;
    QString caption, question, spokenQuestion;
    QStringList rows;
    bool firstSelected = false, focused = false;

private:
    DialogDriver previous_;
};

// The search's and the forecast's requests of the stand-in, as "search NAME COUNT" and
// "forecast LATITUDE".
QStringList asked(const ForecastFixture &fixture)
{
    QStringList requests;
    for (const ForecastStandIn::Request &request : fixture.service.Requests()) {
        const auto &params = request.params;
        requests << (request.target.startsWith("/v1/search")
                         ? QStringLiteral("search %1 %2")
                               .arg(params.value(QStringLiteral("name")), params.value(QStringLiteral("count")))
                         : QStringLiteral("forecast %1").arg(params.value(QStringLiteral("latitude"))));
    }
    return requests;
}

const QStringList parisRows {QStringLiteral("Paris (demo), Île-de-France, Frankrijk"),
                             QStringLiteral("Paris (demo), Texas, Verenigde Staten"),
                             QStringLiteral("Paris (demo), Tennessee, Verenigde Staten")};
} // namespace

class PlacesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesNamed_data();
    void placesNamed();
    void rows_data();
    void rows();
    void dialog();
    void dialogFitsTheScreen();
    void choiceByKeyboard_data();
    void choiceByKeyboard();
    void cancelAsksNothingFurther();
    void noQuestion_data();
    void noQuestion();
    void choiceKept();
    void choicesFileIgnored_data();
    void choicesFileIgnored();
    void choicesFileKeptSmallAndPrivate();
    void placeNamesAreOutsideText();
};

void PlacesTest::placesNamed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("several of the name, a fuzzy match left out")
        << "paris" << QStringList {"Paris, Île-de-France, Frankrijk", "Paris, Texas, Verenigde Staten"};
    QTest::newRow("accents and case ignored") << " Île-De-France " << QStringList {"Île-de-France, Frankrijk"};
    QTest::newRow("with a qualifier") << "Frankfurt" << QStringList {"Frankfurt (Oder), Brandenburg, Duitsland"};
    QTest::newRow("an airport and a station are not meant") << "Bergen" << QStringList {"Bergen, Vestland, Noorwegen"};
    QTest::newRow("none of the name") << "Pari" << QStringList {};
    QTest::newRow("rows that read alike: the first") << "Utrecht" << QStringList {"Utrecht, Nederland"};
}

void PlacesTest::placesNamed()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, named);
    const std::vector<FoundPlace> found {
        place("Paris", "Île-de-France", "Frankrijk", "PPLC"),  place("Parish", "New York", "Verenigde Staten"),
        place("Paris", "Texas", "Verenigde Staten", "PPLA2"),  place("Île-de-France", "", "Frankrijk", "ADM1"),
        place("Frankfurt (Oder)", "Brandenburg", "Duitsland"), place("Frankfurt am Main", "Hessen", "Duitsland"),
        place("Bergen", "Vestland", "Noorwegen", "PPLA"),      place("Bergen", "Vestland", "Noorwegen", "AIRP"),
        place("Bergen", "Noord-Holland", "Nederland", "RSTN"), place("Utrecht", "Utrecht", "Nederland", "PPLA"),
        place("Utrecht", "Utrecht", "Nederland", "ADM1"),
    };
    QCOMPARE(rowsOf(PlacesNamed(typed, found)), named);
}

void PlacesTest::rows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("admin1");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("row");
    const struct
    {
        const char *row, *name, *admin1, *country, *shown;
    } table[] = {
        {"all given", "Paris", "Texas", "Verenigde Staten", "Paris, Texas, Verenigde Staten"},
        {"province as the name", "Utrecht", "Utrecht", "Nederland", "Utrecht, Nederland"},
        {"province as the name with a qualifier", "Utrecht (demo)", "utrecht", "Nederland",
         "Utrecht (demo), Nederland"},
        {"no province", "Vaduz", "", "Liechtenstein", "Vaduz, Liechtenstein"},
        {"nothing but the name", "Nergens", "", "", "Nergens"},
        {"a qualifier", "Frankfurt (Oder)", "Brandenburg", "Duitsland", "Frankfurt (Oder), Brandenburg, Duitsland"},
    };
    for (const auto &row : table)
        QTest::newRow(row.row) << QString::fromUtf8(row.name) << QString::fromUtf8(row.admin1)
                               << QString::fromUtf8(row.country) << QString::fromUtf8(row.shown);
}

void PlacesTest::rows()
{
    QFETCH(QString, name);
    QFETCH(QString, admin1);
    QFETCH(QString, country);
    QFETCH(QString, row);
    QCOMPARE(PlaceRow({name, QStringLiteral("XX"), QStringLiteral("1"), QStringLiteral("2"), admin1, country}), row);
}

void PlacesTest::dialog()
{
    // Its texts, and its keys: Enter or a double click takes the row, Escape and Annuleren
    // nothing.
    QWidget owner;
    TPlaceDialog dialog(&owner, QStringLiteral("Paris"), parisRows);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Kies een plaats"));
    QCOMPARE(childNamed<QLabel>(&dialog, "lblQuestion")->text(),
             QStringLiteral("Er zijn meer plaatsen met de naam \"Paris\". Welke bedoelt u?"));
    auto *list = childNamed<QListWidget>(&dialog, "lstPlaces");
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
             QStringLiteral("Er zijn meer plaatsen met de naam Paris. Welke bedoelt u?"));
    auto *buttons = childNamed<QDialogButtonBox>(&dialog, "buttons");
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuleren"));
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(1)->data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Paris (demo), Texas, Verenigde Staten, 2 van 3"));
    QCOMPARE(dialog.Chosen(), 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint third = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(dialog.Chosen(), 2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Chosen(), 2);
}

void PlacesTest::dialogFitsTheScreen()
{
    // Rows of 500 characters and more than ten of them: the dialog stays within the screen, the
    // rows cut short, the list scrolling; a line end in a name shows as a blank.
    QStringList rows;
    for (int i = 0; i < 14; ++i)
        rows << QStringLiteral("Plaats %1\nmet een naam van ").arg(i) + QString(480, u'x');
    QWidget owner;
    TPlaceDialog dialog(&owner, QStringLiteral("Plaats\r\n"), rows);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect screen = dialog.screen()->availableGeometry();
    QVERIFY2(dialog.width() <= screen.width() && dialog.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
    auto *list = childNamed<QListWidget>(&dialog, "lstPlaces");
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(!list->item(0)->text().contains(u'\n'));
    QVERIFY(list->item(0)->text().startsWith(QLatin1String("Plaats 0 met een naam")));
    QVERIFY(!childNamed<QLabel>(&dialog, "lblQuestion")->text().contains(u'\n'));
    // Ten rows or more in view.
    QVERIFY(list->viewport()->height() >= 10 * list->sizeHintForRow(0));
}

void PlacesTest::choiceByKeyboard_data()
{
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("latitude");
    QTest::newRow("the first row") << 0 << "48.85341";
    QTest::newRow("a later row") << 2 << "36.30202";
}

void PlacesTest::choiceByKeyboard()
{
    QFETCH(int, downs);
    QFETCH(QString, latitude);
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    PlaceChoosing choosing(downs);
    fixture.Ask(QStringLiteral("Paris"));
    QCOMPARE(choosing.asked, 1);
    QCOMPARE(choosing.owner, &fixture.main);
    QCOMPARE(choosing.caption, QStringLiteral("Kies een plaats"));
    QCOMPARE(choosing.question, QStringLiteral("Er zijn meer plaatsen met de naam \"Paris\". Welke bedoelt u?"));
    QCOMPARE(choosing.rows, parisRows);
    QVERIFY(choosing.firstSelected);
    QVERIFY(choosing.focused);
    // The forecast for the row's coordinates, with no second search.
    QCOMPARE(asked(fixture),
             QStringList({QStringLiteral("search Paris 10"), QStringLiteral("forecast %1").arg(latitude)}));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->Caption(), QStringLiteral("Het Weer in Paris (demo)"));
}

void PlacesTest::cancelAsksNothingFurther()
{
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    PlaceChoosing choosing(-1);
    fixture.Ask(QStringLiteral("Paris"));
    QCOMPARE(choosing.asked, 1);
    QCOMPARE(asked(fixture), QStringList {QStringLiteral("search Paris 10")});
    QVERIFY(fixture.boxes.boxes.isEmpty());
    QVERIFY(Form2->isHidden());
    QVERIFY(!QFile::exists(ChosenPlaces::FileName()));
}

void PlacesTest::noQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("one place of the name") << "Breda" << QStringList {"search Breda 10", "forecast *"};
    QTest::newRow("none of the name: the best match") << "Pari" << QStringList {"search Pari 10", "forecast 48.85341"};
    QTest::newRow("narrowed") << "Paris, Texas" << QStringList {"search Paris, Texas 100", "forecast 33.66094"};
    QTest::newRow("narrowed by a country code")
        << "Bergen, NL" << QStringList {"search Bergen 100", "forecast 52.66917"};
}

void PlacesTest::noQuestion()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, requests);
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    PlaceChoosing choosing(0);
    fixture.Ask(typed);
    QCOMPARE(choosing.asked, 0);
    QStringList made = asked(fixture);
    if (requests.last().endsWith(u'*') && made.size() == 2 && made.last().startsWith(QLatin1String("forecast ")))
        made.last() = QStringLiteral("forecast *");
    QCOMPARE(made, requests);
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    QVERIFY(Form2->isVisible());
}

void PlacesTest::choiceKept()
{
    // The same name again, in other letters and accents: the place chosen, with no question and
    // no search; in a later run (another program with the file alone) too. A narrowed name is
    // searched still, and another name asked about.
    QByteArray kept;
    {
        ForecastFixture fixture;
        fixture.UseOpenMeteo();
        PlaceChoosing choosing(1);
        fixture.Ask(QStringLiteral("Paris"));
        fixture.Ask(QStringLiteral("PARÍS "));
        QCOMPARE(choosing.asked, 1);
        QCOMPARE(asked(fixture),
                 QStringList({QStringLiteral("search Paris 10"), QStringLiteral("forecast 33.66094"),
                              QStringLiteral("forecast 33.66094")}));
        kept = readFile(ChosenPlaces::FileName());
    }
    ForecastFixture later;
    later.UseOpenMeteo();
    QVERIFY(QDir().mkpath(QFileInfo(ChosenPlaces::FileName()).path()));
    writeFile(ChosenPlaces::FileName(), kept);
    PlaceChoosing choosing(0);
    later.Ask(QStringLiteral("paris"));
    later.Ask(QStringLiteral("Paris, Tennessee"));
    later.Ask(QStringLiteral("Bergen"));
    QCOMPARE(choosing.asked, 1);
    QCOMPARE(asked(later),
             QStringList({QStringLiteral("forecast 33.66094"), QStringLiteral("search Paris, Tennessee 100"),
                          QStringLiteral("forecast 36.30202"), QStringLiteral("search Bergen 10"),
                          QStringLiteral("forecast 60.39299")}));
    QVERIFY2(later.boxes.boxes.isEmpty(), qPrintable(later.boxes.texts().join(u'|')));
}

void PlacesTest::choicesFileIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = R"({"typed":"paris","name":"Paris","country_code":"US","latitude":"33.66094",
"longitude":"-95.55551","admin1":"Texas","country":"Verenigde Staten","feature_code":"PPL"})";
    QByteArray many = R"({"chosen":[)";
    for (int i = 0; i <= ChosenPlaces::MaxPlaces; ++i)
        many += (i ? "," : "") + good;
    QTest::newRow("not JSON") << QByteArray("{\"chosen\":[");
    QTest::newRow("cut short in a character") << QByteArray("{\"chosen\":\"\xF0\x9F");
    QTest::newRow("no list") << QByteArray(R"({"chosen":{}})");
    QTest::newRow("more choices than are kept") << many + "]}";
    QTest::newRow("larger than is read") << QByteArray(R"({"chosen":[)" + good + "]," + QByteArray(300 << 10, ' ')
                                                       + R"("x":1})");
    QByteArray number = good;
    number.replace(R"("latitude":"33.66094")", R"("latitude":33.66094)");
    QTest::newRow("a coordinate as a number") << R"({"chosen":[)" + number + "]}";
    for (const char *coordinate : {"33.66094&daily=x", "1e5", "91", "", " 33"}) {
        QByteArray hostile = good;
        hostile.replace("33.66094", coordinate);
        QTest::addRow("latitude \"%s\"", coordinate) << R"({"chosen":[)" + hostile + "]}";
    }
    QByteArray untyped = good;
    untyped.replace(R"("typed":"paris")", R"("typed":"")");
    QTest::newRow("no name typed") << R"({"chosen":[)" + untyped + "]}";
    QTest::newRow("a folder") << QByteArray();
}

void PlacesTest::choicesFileIgnored()
{
    // A file edited by hand, cut short, hostile or huge counts as no choice, with a log line;
    // the question is asked again, and the new choice kept in its place.
    QFETCH(QByteArray, content);
    ForecastFixture fixture;
    fixture.UseOpenMeteo();
    const QString file = ChosenPlaces::FileName();
    QVERIFY(QDir().mkpath(content.isEmpty() ? file : QFileInfo(file).path()));
    if (!content.isEmpty())
        writeFile(file, content);
    // (Read when the name is looked up, and again when the choice is kept over it.)
    for (int read = 0; read < 2; ++read)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^the chosen places in .* are ignored: ")));
    if (content.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the place chosen cannot be kept")));
    PlaceChoosing choosing(2);
    fixture.Ask(QStringLiteral("Paris"));
    QCOMPARE(choosing.asked, 1);
    QCOMPARE(asked(fixture), QStringList({QStringLiteral("search Paris 10"), QStringLiteral("forecast 36.30202")}));
    QVERIFY2(fixture.boxes.boxes.isEmpty(), qPrintable(fixture.boxes.texts().join(u'|')));
    if (!content.isEmpty())
        QCOMPARE(ChosenPlaces::Find(QStringLiteral("paris"))->latitude, QStringLiteral("36.30202"));
}

void PlacesTest::choicesFileKeptSmallAndPrivate()
{
    // The folder and the file for the user alone; the choice made last first, at most
    // MaxPlaces of them, the oldest left out.
    ForecastFixture fixture;
    for (int i = 0; i <= ChosenPlaces::MaxPlaces; ++i)
        ChosenPlaces::Remember(QStringLiteral("plaats %1").arg(i), place("Plaats"));
    ChosenPlaces::Remember(QStringLiteral("Plaats 50"), place("Vijftig"));
    QVERIFY(!ChosenPlaces::Find(QStringLiteral("plaats 0")));
    QCOMPARE(ChosenPlaces::Find(QStringLiteral("plaats 1"))->name, QStringLiteral("Plaats"));
    QCOMPARE(ChosenPlaces::Find(QStringLiteral("PLAATS 50"))->name, QStringLiteral("Vijftig"));
    const QString file = ChosenPlaces::FileName();
    QVERIFY(readFile(file).indexOf("plaats 50") < readFile(file).indexOf("plaats 100"));
    const auto mode = [](const QString &path) {
        struct stat status
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : mode_t(-1);
    };
    QCOMPARE(mode(file), mode_t(0600));
    QCOMPARE(mode(QFileInfo(file).path()), mode_t(0700));
}

void PlacesTest::placeNamesAreOutsideText()
{
    // The rows are outside text: the key masked, cut after 500 characters; the forecast asked
    // for the row chosen.
    ForecastFixture fixture;
    const QString key = ForecastFixture::apiKey;
    writeFile(ForecastSettings::FileName(),
              QStringLiteral("[General]\nForecastSource=open-meteo\nForecastApiKey=%1\nGeocodingHost=%2\n"
                             "OpenMeteoHost=%2\n")
                  .arg(key, fixture.service.Host())
                  .toUtf8());
    const QByteArray longName(3 << 20, 'x');
    fixture.service.ServeSearch(R"({"results":[{"name":"Oord","latitude":1,"longitude":2,"admin1":")" + key.toUtf8()
                                + R"("},{"name":"Oord","latitude":3,"longitude":4,"country":")" + longName.left(1 << 19)
                                + R"("}]})");
    PlaceChoosing choosing(1);
    fixture.Ask(QStringLiteral("Oord"));
    QCOMPARE(choosing.asked, 1);
    QCOMPARE(choosing.rows.size(), 2);
    QCOMPARE(choosing.rows[0], QStringLiteral("Oord, ********"));
    QCOMPARE(choosing.rows[1].size(), 501);
    QVERIFY(choosing.rows[1].endsWith(u'…'));
    QCOMPARE(asked(fixture), QStringList({QStringLiteral("search Oord 10"), QStringLiteral("forecast 3")}));
}

VELMORA2_TEST_MAIN(PlacesTest)
#include "tst_places.moc"
