/*
 * Runs the online upgrade client against a local cloud emulator and checks what each path leaves
 * behind: requests on the wire, the upgrade bean, signals, files in the download folder and logged
 * lines. Each test builds a CloudFixture, sets the emulator's Config, calls CheckUpdate and, where
 * the test downloads, StartDownload, then waits on QSignalSpy objects for sigCheckUpdateFinish or
 * sigDownloadFinish. The tests expect bean status 10 after a check that succeeds, 11 after one
 * that fails, 13 after a good download and 14 after a failed one. Most download tests run a check
 * first so the client has an offer to start from. init shortens the client's scaled timings before
 * every test, and cleanupTestCase restores them.
 */
#include "cloudconfig.h"
#include "cloudfixture.h"
#include "device/timescale.h"
#include "online/conlineupgrade.h"
#include "online/onlineoutcome.h"
#include "tests/upgrade/packagefixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace cloudtest;

namespace
{

// Every wait ends at the event it waits for; the bound only stops a run that
// is stuck, and is wide enough for a loaded machine or a sanitizer build.
constexpr int kWaitMs = 60000;

// Both handshake steps post here: first an unsigned challenge with an empty JSON object, then the
// signed answer. A full handshake therefore shows this path twice.
const QByteArray kTokenPath = "/derez/v1.0/token/get";
// The version query posts here. It carries the token in the authorization header.
const QByteArray kVersionPath = "/derez/v1.0/ota/version/get";

// Every file below root, relative to it.
QStringList filesBelow(const QString &root)
{
    // Sorted relative paths let tests compare the whole folder to an exact QStringList.
    // QDir::Hidden makes hidden files count as well.
    QStringList files;
    // The Subdirectories flag makes a file written into a nested folder show up as a path with
    // more than one '/'. hostileNamesStayInFolder relies on that.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator yields files in no fixed order, so the list is sorted before callers compare
    // it.
    files.sort();
    return files;
}

// Runs one check to its end; returns false when it did not end.
bool check(COnlineUpgrade &client, const QString &version = QStringLiteral("1.0.0"))
{
    // The spy is connected before CheckUpdate, so a finish signal emitted during or soon after the
    // call is recorded.
    QSignalSpy finished(&client, &COnlineUpgrade::sigCheckUpdateFinish);
    client.CheckUpdate(version);
    // QSignalSpy::wait returns true at the first emission. It returns false only when kWaitMs
    // passes without one.
    return finished.wait(kWaitMs);
}

// A client that downloads into the fixture's folder; done records the ends
// of its downloads.
struct Downloader {
    // Declared before done on purpose: members are built in declaration order, so the spy below
    // connects to a client that already exists.
    COnlineUpgrade client;
    // The spy records every sigDownloadFinish from construction on. Tests read its size to prove a
    // download was reported exactly once.
    QSignalSpy done{&client, &COnlineUpgrade::sigDownloadFinish};

    // Downloads go into the fixture's temporary directory, which is removed along with the
    // fixture.
    explicit Downloader(const CloudFixture &f) { client.setDownloadDir(f.bag()); }
    // One check, then "Start upgrade"; false when the download did not end.
    bool checkThenDownload()
    {
        // StartDownload needs an offer, so a failed or stuck check ends here without starting one.
        if (!check(client))
            return false;
        client.StartDownload();
        // True also when the download ends in failure; callers read the result from the first
        // argument in done.
        return done.wait(kWaitMs);
    }
};

} // namespace

// Every test makes its own fixture and client, so no emulator state or token carries over between
// tests.
class TstCloudClient : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test. Scaled timings are divided by 10 to keep waits short. The watchdog
    // divisor goes back to 1 because stallEndsDownload raises it to 30.
    void init()
    {
        timescale::divisor() = 10;
        timescale::watchdogDivisor() = 1;
    }
    // Puts both divisors back to 1 so nothing later in the process runs with shortened times.
    void cleanupTestCase()
    {
        timescale::divisor() = 1;
        timescale::watchdogDivisor() = 1;
    }

    // Each *_data slot fills the QTest table that QFETCH reads in the slot of the same name, one
    // run per row.
    void firstCheckAndTokenReuse_data();
    void firstCheckAndTokenReuse();
    void checkOutcome_data();
    void checkOutcome();
    void mainPageOutcomes();
    void nothingOfferedForInstalledVersion();
    void download_data();
    void download();
    void largePackageArrivesWhole_data();
    void largePackageArrivesWhole();
    void hostileNamesStayInFolder_data();
    void hostileNamesStayInFolder();
    void existingFinalFile_data();
    void existingFinalFile();
    void untrustedDownloadServer();
    void plainHttpRefused_data();
    void plainHttpRefused();
    void checksAtOnceShareOneHandshake_data();
    void checksAtOnceShareOneHandshake();
    void failedArmedExchangeThenGoodCheck();
    void refusedTokenDropped();
    void failedDownloadCheckStartsNothingLater_data();
    void failedDownloadCheckStartsNothingLater();
    void checkDuringDownload_data();
    void checkDuringDownload();
    void stallEndsDownload();
    void destroyedDuringDownload();
};

void TstCloudClient::firstCheckAndTokenReuse_data()
{
    QTest::addColumn<int>("lifetime");
    QTest::addColumn<int>("secondCheckRequests");
    // A token good for an hour is reused: the second check sends only the version query.
    QTest::newRow("token still valid") << 3600 << 1;
    // A negative lifetime makes the token expire at once. The second check then repeats challenge,
    // answer and version query: 3 requests.
    QTest::newRow("token expired") << -1 << 3;
}

void TstCloudClient::firstCheckAndTokenReuse()
{
    QFETCH(int, lifetime);
    QFETCH(int, secondCheckRequests);
    CloudFixture f;
    QVERIFY(f.start());
    // Only the lifetime differs between rows; everything before the second check is the same.
    f.emulator.config().tokenLifetimeSeconds = lifetime;
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    // Records log lines from here on; the texts compared below come from this capture.
    LogCapture log;

    COnlineUpgrade client;
    QSignalSpy finished(&client, &COnlineUpgrade::sigCheckUpdateFinish);
    // Asked before the event loop ran: set-up and check are queued in that order.
    client.CheckUpdate(QStringLiteral("1.0.0"));
    QVERIFY(finished.wait(kWaitMs));
    // The finish signal's first argument is the offered URL when a package is offered.
    QCOMPARE(finished.at(0).at(0).toString(), f.emulator.config().offeredUrl);
    const CDeviceUpgradeBean bean = client.GetUpgradeBean();
    QCOMPARE(bean.nStatus, 10);
    // 2.0.0 is what the emulator offers when a test sets no version. Other tests name the final
    // file after it.
    QCOMPARE(bean.strNewVersion, QStringLiteral("2.0.0"));
    QCOMPARE(bean.strUrl, f.emulator.config().offeredUrl);

    const QList<CloudEmulator::Request> requests = f.emulator.requests();
    // Exactly three requests: challenge, signed answer, version query. A repeated or extra step
    // changes the count.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].path, kTokenPath);
    // The challenge body is an empty JSON object with its line breaks. A byte-exact compare also
    // checks the formatting.
    QCOMPARE(requests[0].body, QByteArray("{\n}\n"));

    QCOMPARE(requests[1].path, kTokenPath);
    const QJsonObject signedBody = QJsonDocument::fromJson(requests[1].body).object();
    // Nonce and timestamp change on every run, so they are read back from the body and put into
    // the expected text rather than fixed.
    const QString nonce = signedBody.value("nonce").toString();
    const qint64 timestamp = signedBody.value("timestamp").toVariant().toLongLong();
    const QString signature = signedBody.value("signature").toString();
    // 64 lowercase hex digits, the length of a hex SHA-256 digest, matching the algorithm named in
    // the body.
    QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(signature).hasMatch());
    // The expected body lists its keys in sorted order with four-space indentation. The timestamp
    // is a bare number, not a string.
    const QString expected = QStringLiteral("{\n"
                                            "    \"algorithm\": \"SHA256\",\n"
                                            "    \"deviceSerial\": \"%1\",\n"
                                            "    \"nonce\": \"%2\",\n"
                                            "    \"signature\": \"%3\",\n"
                                            "    \"timestamp\": %4,\n"
                                            "    \"vendor\": \"Halvorn\"\n"
                                            "}\n")
                                 .arg(cloudconfig::kDeviceId, nonce, signature)
                                 .arg(timestamp);
    // Compared as whole text, so a missing key, a different key order or other whitespace all fail
    // here.
    QCOMPARE(QString::fromUtf8(requests[1].body), expected);
    QCOMPARE(requests[1].headers.value("content-type"),
             QByteArray("application/json;charset=UTF-8"));
    // The declared length must equal the body's byte count exactly.
    QCOMPARE(requests[1].headers.value("content-length"),
             QByteArray::number(requests[1].body.size()));
    // Zero means the emulator verified the signature on the answer.
    QCOMPARE(f.emulator.refusedSignatures(), 0);

    QCOMPARE(requests[2].path, kVersionPath);
    // The version query names the model and the version passed to CheckUpdate.
    QCOMPARE(requests[2].body,
             QByteArray(
                 "{\n    \"deviceModel\": \"Vorex M77\",\n    \"deviceVersion\": \"1.0.0\"\n}\n"));
    // The bare token, no scheme word.
    QVERIFY(QRegularExpression("^[0-9a-f]{32}$")
                .match(QString::fromLatin1(requests[2].headers.value("authorization")))
                .hasMatch());

    QVERIFY(log.texts().contains(QStringLiteral("IniNetwork !!!!!!!!!!")));
    QVERIFY(log.texts().contains(QStringLiteral("m_strCurVersion \"1.0.0\"")));
    QVERIFY(log.texts().contains(QStringLiteral("first get Token succeed \"%1\"").arg(signature)));
    // Exactly one such line, so the success of the handshake is logged once, not once per step.
    QVERIFY(log.countStartingWith(QStringLiteral("get Token succeed!!!! strSignature is \"")) == 1);
    QVERIFY(log.texts().contains(
        QStringLiteral("get VersionDate succeeded! m_strNewVersion is  \"2.0.0\" "
                       " m_strNewVerURL is  \"%1\"")
            .arg(f.emulator.config().offeredUrl)));
    QVERIFY(log.texts().contains(QStringLiteral("m_bDownload is false")));

    // Cleared so the count below covers only the second check.
    f.emulator.clearRequests();
    QVERIFY(check(client));
    QCOMPARE(f.emulator.requests().size(), secondCheckRequests);
    // In both rows the second check ends with the version query, after any new handshake.
    QCOMPARE(f.emulator.requests().last().path, kVersionPath);
    QCOMPARE(client.GetUpgradeBean().nStatus, 10);
}

void TstCloudClient::checkOutcome_data()
{
    QTest::addColumn<bool>("challenge401");
    QTest::addColumn<bool>("noNonce");
    QTest::addColumn<bool>("noToken");
    QTest::addColumn<int>("versionStatus");
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("offer");
    // -1 lets the outcome be 10 or 11. The oversized reply row uses it because either outcome
    // passes there.
    QTest::addColumn<int>("status"); // -1: either outcome
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("logged");

    // A challenge answered with HTTP 401 still leads to a good check with the usual 3 requests.
    QTest::newRow("challenge with 401") << true << false << false << 200 << 0 << true << true << 10
                                        << 3 << "first get Token succeed";
    QTest::newRow("latest version") << false << false << false << 200 << 0 << true << false << 10
                                    << 3 << "get VersionDate succeeded!";
    // Without a nonce the handshake stops after its first request, and the check fails.
    QTest::newRow("challenge without nonce") << false << true << false << 200 << 0 << true << true
                                             << 11 << 1 << "token challenge without nonce";
    // The signed answer arrives without a token, so no version query is sent: 2 requests.
    QTest::newRow("answer without token") << false << false << true << 200 << 0 << true << true
                                          << 11 << 2 << "token answer without token";
    QTest::newRow("version error") << false << false << false << 500 << 0 << true << true << 11 << 3
                                   << "get VersionDate fail! ";
    // 2 MiB of padding on the version reply; the test requires only that the size limit is logged.
    QTest::newRow("oversized version reply") << false << false << false << 200 << 2 * 1024 * 1024
                                             << true << true << -1 << 3 << "cloud reply too large";
    // The client does not trust the emulator's certificate, so no request reaches it: 0 requests,
    // and the check fails.
    QTest::newRow("untrusted certificate") << false << false << false << 200 << 0 << false << true
                                           << 11 << 0 << "get Token failed!!!! strSignature is";
}

void TstCloudClient::checkOutcome()
{
    QFETCH(bool, challenge401);
    QFETCH(bool, noNonce);
    QFETCH(bool, noToken);
    QFETCH(int, versionStatus);
    QFETCH(int, padding);
    QFETCH(bool, trustCa);
    QFETCH(bool, offer);
    QFETCH(int, status);
    QFETCH(int, requests);
    QFETCH(QString, logged);

    CloudFixture f;
    // With trustCa false the fixture unsets the CA file variable, so the client has no reason to
    // trust the emulator's certificate.
    QVERIFY(f.start(trustCa));
    CloudEmulator::Config &config = f.emulator.config();
    config.challengeWith401 = challenge401;
    config.challengeWithoutNonce = noNonce;
    config.answerWithoutToken = noToken;
    config.versionStatus = versionStatus;
    config.versionReplyPadding = padding;
    // Without an offer a good check is the "latest version" case: status 10 with an empty URL.
    if (offer)
        config.offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    LogCapture log;
    COnlineUpgrade client;
    QSignalSpy finished(&client, &COnlineUpgrade::sigCheckUpdateFinish);
    client.CheckUpdate(QStringLiteral("1.0.0"));
    QVERIFY(finished.wait(kWaitMs));
    // Exactly one finish signal per CheckUpdate, whatever the outcome.
    QCOMPARE(finished.size(), 1);

    const CDeviceUpgradeBean bean = client.GetUpgradeBean();
    // A URL is expected only when the check succeeds and something is offered. For example,
    // "version error" (status 11) and "latest version" (offer false) both expect an empty string.
    const bool expectUrl = status == 10 && offer;
    QCOMPARE(finished.at(0).at(0).toString(), expectUrl ? config.offeredUrl : QString());
    QCOMPARE(bean.strUrl.isEmpty(), !expectUrl);
    if (status >= 0)
        QCOMPARE(bean.nStatus, status);
    else
        QVERIFY(bean.nStatus == 10 || bean.nStatus == 11);
    // A failed check must not leave a new version in the bean.
    if (bean.nStatus == 11)
        QVERIFY(bean.strNewVersion.isEmpty());
    QCOMPARE(f.emulator.requests().size(), requests);
    // On failure every captured line is printed, so a changed log text is easy to spot.
    QVERIFY2(log.countStartingWith(logged) > 0, qPrintable(log.texts().join('\n')));
    // With an untrusted certificate, the TLS failure itself must also be logged.
    if (!trustCa)
        QVERIFY(log.countStartingWith(QStringLiteral("TLS error:")) > 0);
}

// One client runs three checks in turn. Only the emulator's config changes between them, and each
// outcome goes through onlineoutcome::afterCheck.
void TstCloudClient::mainPageOutcomes()
{
    CloudFixture f;
    QVERIFY(f.start());
    COnlineUpgrade client;
    QSignalSpy finished(&client, &COnlineUpgrade::sigCheckUpdateFinish);
    // Compares the spy size before and after so that exactly one new finish counts. Otherwise it
    // returns a "no outcome" Controls whose text and flags make the checks below fail.
    auto controlsAfterCheck = [&] {
        const int before = finished.size();
        client.CheckUpdate(QStringLiteral("1.0.0"));
        if (!finished.wait(kWaitMs) || finished.size() != before + 1)
            return onlineoutcome::Controls{"no outcome", false, false, false};
        return onlineoutcome::afterCheck(client.GetUpgradeBean().nStatus,
                                         finished.last().at(0).toString());
    };

    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    // Offered package: the new-version text is clickable, the marker shows and the check button
    // hides.
    onlineoutcome::Controls c = controlsAfterCheck();
    QCOMPARE(c.findNewVerText, "Find a new version and upgrade it>");
    QVERIFY(c.findNewVerEnabled && c.newVersionMarkerVisible && !c.checkButtonVisible);

    // Nothing offered: a good check whose URL is empty.
    f.emulator.config().offeredUrl.clear();
    c = controlsAfterCheck();
    QCOMPARE(c.findNewVerText, "Is the latest version");
    QVERIFY(!c.findNewVerEnabled && !c.newVersionMarkerVisible && c.checkButtonVisible);

    // A failing version query gives the network-exception text and shows the check button again.
    f.emulator.config().versionStatus = 500;
    c = controlsAfterCheck();
    QCOMPARE(c.findNewVerText, "Network exception");
    QVERIFY(!c.findNewVerEnabled && !c.newVersionMarkerVisible && c.checkButtonVisible);
}

// The service offers a package only to a camera that runs another version.
void TstCloudClient::nothingOfferedForInstalledVersion()
{
    CloudFixture f;
    QVERIFY(f.start());
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    COnlineUpgrade client;
    // Checking with the offered version itself: the check succeeds (10) but carries no URL.
    QVERIFY(check(client, QStringLiteral("2.0.0")));
    QCOMPARE(client.GetUpgradeBean().nStatus, 10);
    QVERIFY(client.GetUpgradeBean().strUrl.isEmpty());
    // The version sent is the one passed to CheckUpdate, not one kept from earlier.
    QCOMPARE(QJsonDocument::fromJson(f.emulator.requests().last().body)
                 .object()
                 .value("deviceVersion")
                 .toString(),
             QStringLiteral("2.0.0"));
    // The same client, now on 1.0.0, gets the URL, so the empty URL before did not stick.
    QVERIFY(check(client, QStringLiteral("1.0.0")));
    QCOMPARE(client.GetUpgradeBean().strUrl, f.emulator.config().offeredUrl);
}

void TstCloudClient::download_data()
{
    QTest::addColumn<QString>("urlName");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("redirects");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("sendMd5");
    QTest::addColumn<QString>("md5Override");
    QTest::addColumn<int>("packageStatus");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("logged");
    // The snapshot is taken at the first progress signal: the downloaded name with "downloading"
    // appended.
    QTest::addColumn<QString>("tempName"); // seen in the folder while downloading

    const QString none;
    QTest::newRow("named package") << "pkg_1.2.zip" << false << 0 << false << false << none << 200
                                   << true << "slotDownload fileName is   \"pkg_1.2.zip\""
                                   << "pkg_1.2.zipdownloading";
    // An empty name gives a URL path ending in a slash. The client then falls back to index.html.
    QTest::newRow("path ending in slash") << "" << false << 0 << false << false << none << 200
                                          << true << "slotDownload fileName is   \"index.html\""
                                          << "index.htmldownloading";
    // The percent-encoded space is decoded in the file name.
    QTest::newRow("encoded name") << "my%20pkg.zip" << false << 0 << false << false << none << 200
                                  << true << "slotDownload fileName is   \"my pkg.zip\""
                                  << "my pkg.zipdownloading";
    // Without a length the progress handler refuses the transfer and the download fails.
    QTest::newRow("chunked") << "pkg.zip" << true << 0 << false << false << none << 200 << false
                             << "slotDownloadProgress false return " << none;
    QTest::newRow("redirects") << "pkg.zip" << false << 2 << false << false << none << 200 << true
                               << "slotDownloadFinished RedirectionTargetAttribute :  \"https://"
                               << none;
    QTest::newRow("relative redirect")
        << "pkg.zip" << false << 1 << true << false << none << 200 << true
        << "slotDownloadFinished RedirectionTargetAttribute :  "
           "\"/packages/pkg.zip?hop=1\""
        << none;
    // Ten redirects still succeed and eleven fail, so the limit lies exactly between them.
    QTest::newRow("ten redirects") << "pkg.zip" << false << 10 << true << false << none << 200
                                   << true << "slotDownload start to download url is  " << none;
    QTest::newRow("eleven redirects") << "pkg.zip" << false << 11 << true << false << none << 200
                                      << false << "Download too many redirects:" << none;
    QTest::newRow("md5 matches") << "pkg.zip" << false << 0 << false << true << none << 200 << true
                                 << "slotDownloadProgress report m_lUgdProgress  100" << none;
    // A checksum of all zeros cannot match the package, so the download fails and its files are
    // removed.
    QTest::newRow("md5 differs") << "pkg.zip" << false << 0 << false << true
                                 << "00000000000000000000000000000000" << 200 << false
                                 << "Download md5 mismatch, expected" << none;
    // A 404 maps to Qt's QNetworkReply::ContentNotFoundError, whose value is 203.
    QTest::newRow("http error") << "pkg.zip" << false << 0 << false << false << none << 404 << false
                                << "Download Reply Error, errorCode:  203" << none;
}

void TstCloudClient::download()
{
    QFETCH(QString, urlName);
    QFETCH(bool, chunked);
    QFETCH(int, redirects);
    QFETCH(bool, relative);
    QFETCH(bool, sendMd5);
    QFETCH(QString, md5Override);
    QFETCH(int, packageStatus);
    QFETCH(bool, ok);
    QFETCH(QString, logged);
    QFETCH(QString, tempName);

    CloudFixture f;
    QVERIFY(f.start());
    CloudEmulator::Config &config = f.emulator.config();
    // The final file is named after the offered version, so the test looks for "1.2.3" below, not
    // the URL's name.
    config.offeredVersion = QStringLiteral("1.2.3");
    config.offeredUrl = f.emulator.packageUrl(urlName);
    // 300 KiB spans more than one read, so progress arrives while the temporary file exists.
    config.packageData = packageBytes(300 * 1024);
    config.chunked = chunked;
    config.redirects = redirects;
    config.relativeRedirect = relative;
    config.sendMd5 = sendMd5;
    config.md5Override = md5Override;
    config.packageStatus = packageStatus;
    LogCapture log;

    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    // The check comes first so StartDownload has this offer to fetch.
    QVERIFY(check(client));
    QSignalSpy progress(&client, &COnlineUpgrade::sigDownloadProgress);
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    QStringList whileDownloading;
    // Only the first progress signal takes a snapshot. It catches the folder while the transfer
    // runs, before the file is renamed.
    connect(&client, &COnlineUpgrade::sigDownloadProgress, this, [&] {
        if (whileDownloading.isEmpty())
            whileDownloading = filesBelow(f.bag());
    });
    client.StartDownload();
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), ok);
    QVERIFY2(log.countStartingWith(logged) > 0, qPrintable(log.texts().join('\n')));
    // Rows with no temporary name skip this check.
    if (!tempName.isEmpty())
        QCOMPARE(whileDownloading, QStringList(tempName));

    const QString finalPath = f.bag() + QStringLiteral("/1.2.3");
    if (ok) {
        QCOMPARE(done.at(0).at(1).toString(), finalPath);
        QCOMPARE(readFile(finalPath), config.packageData);
        // A good download moves the bean to 13 and the final file holds exactly the served bytes.
        QCOMPARE(client.GetUpgradeBean().nStatus, 13);
        QVERIFY(!progress.isEmpty());
        // Progress ends at 100 percent.
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(100));
        // Whole percent, rising.
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i).at(0).toLongLong() >= progress.at(i - 1).at(0).toLongLong());
    } else {
        // A failed download reports an empty path and status 14, and leaves no final file.
        QCOMPARE(done.at(0).at(1).toString(), QString());
        QCOMPARE(client.GetUpgradeBean().nStatus, 14);
        QVERIFY(!QFile::exists(finalPath));
    }
    // Only the "md5 differs" row sets an override; after a mismatch nothing at all may remain,
    // temporary file included.
    if (!md5Override.isEmpty())
        QCOMPARE(filesBelow(f.bag()), QStringList());
}

// Each row offers a version (the final file name) or a URL name that must not leave the download
// folder.
void TstCloudClient::hostileNamesStayInFolder_data()
{
    QTest::addColumn<QString>("urlName");
    QTest::addColumn<QString>("version");
    // Names that Windows would open as a device or silently change.
    for (const char *reserved :
         {"CON", "nul", "COM1", "lpt9", "AUX.zip", "con.tar.gz", "CONIN$", "1.2.", "1.2 "})
        QTest::newRow(qPrintable(QStringLiteral("reserved: %1").arg(reserved)))
            << "pkg.zip" << reserved;
    // The remaining versions try parent folders, other separators, a drive prefix, a control
    // character and an empty name.
    QTest::newRow("parent in version") << "pkg.zip"
                                       << "../../escape";
    QTest::newRow("backslashes") << "pkg.zip"
                                 << "..\\..\\escape";
    QTest::newRow("drive letter") << "pkg.zip"
                                  << "C:escape";
    QTest::newRow("dot dot") << "pkg.zip"
                             << "..";
    QTest::newRow("control character") << "pkg.zip"
                                       << "1.0\n";
    QTest::newRow("empty version") << "pkg.zip"
                                   << "";
    // These two rows keep a plain version and put encoded separators into the URL's file name
    // instead.
    QTest::newRow("encoded slashes in url") << "..%2F..%2Fescape.zip"
                                            << "1.0";
    QTest::newRow("encoded backslashes in url") << "..%5C..%5Cescape.zip"
                                                << "1.0";
}

void TstCloudClient::largePackageArrivesWhole_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("size");
    // Sizes around and past the client's write block, so that data written
    // during the transfer and the rest written at its end both count.
    QTest::newRow("length, several blocks and a tail") << false << 3 * 1024 * 1024 + 4097;
    // Exactly two blocks tests the case with no tail left to write at the end.
    QTest::newRow("length, exactly two blocks") << false << 2 * 1024 * 1024;
    QTest::newRow("chunked, several blocks and a tail") << true << 3 * 1024 * 1024 + 4097;
}

void TstCloudClient::largePackageArrivesWhole()
{
    QFETCH(bool, chunked);
    QFETCH(int, size);
    CloudFixture f;
    QVERIFY(f.start());
    f.offer(size, QStringLiteral("big.zip"));
    f.emulator.config().chunked = chunked;

    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    QVERIFY(check(client));
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    client.StartDownload();
    QVERIFY(done.wait(kWaitMs));
    // Without a length the download is reported as failed, but what arrived
    // is still in the temporary file.
    QCOMPARE(done.at(0).at(0).toBool(), !chunked);
    // A chunked transfer is reported as failed with no path, so its temporary file is read by
    // name.
    const QString file =
        chunked ? f.bag() + QStringLiteral("/big.zipdownloading") : done.at(0).at(1).toString();
    QCOMPARE(readFile(file), f.emulator.config().packageData);
}

void TstCloudClient::hostileNamesStayInFolder()
{
    QFETCH(QString, urlName);
    QFETCH(QString, version);
    CloudFixture f;
    QVERIFY(f.start());
    // The hostile value becomes the offered version, which would otherwise name the final file.
    f.emulator.config().offeredVersion = version;
    f.emulator.config().offeredUrl = f.emulator.packageUrl(urlName);
    f.emulator.config().packageData = packageBytes(4096);

    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    QVERIFY(check(client));
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    client.StartDownload();
    QVERIFY(done.wait(kWaitMs));
    // Each hostile name still ends in a good download, just under another name.
    QVERIFY(done.at(0).at(0).toBool());
    const QFileInfo result(done.at(0).at(1).toString());
    // The file sits directly in the download folder, not above or below it.
    QCOMPARE(result.absolutePath(), QFileInfo(f.bag()).absoluteFilePath());
    // The plain "1.0" rows keep their name. Every other version gets a name starting with
    // "download_".
    if (version != QLatin1String("1.0"))
        QVERIFY2(result.fileName().startsWith(QLatin1String("download_")),
                 qPrintable(result.fileName()));
    QCOMPARE(readFile(result.filePath()), f.emulator.config().packageData);
    // Nothing was written anywhere else.
    for (const QString &file : filesBelow(f.dir.path()))
        QVERIFY2(file.startsWith(QLatin1String("UpgradeBag/")) && file.count('/') == 1,
                 qPrintable(file));
}

void TstCloudClient::existingFinalFile_data()
{
    QTest::addColumn<bool>("sendMd5");
    QTest::addColumn<int>("gets");
    // Without a checksum an existing final file is reused and no package GET is sent.
    QTest::newRow("reused without md5") << false << 0;
    // With a checksum the old content no longer matches, so the package is fetched once and
    // replaces it.
    QTest::newRow("replaced when md5 differs") << true << 1;
}

void TstCloudClient::existingFinalFile()
{
    QFETCH(bool, sendMd5);
    QFETCH(int, gets);
    CloudFixture f;
    QVERIFY(f.start());
    f.offer(8192);
    f.emulator.config().sendMd5 = sendMd5;
    // The folder and a final file named after the default offered version exist before the client
    // runs.
    QVERIFY(QDir().mkpath(f.bag()));
    const QString finalPath = f.bag() + QStringLiteral("/2.0.0");
    QVERIFY(writeFile(finalPath, "an earlier download"));

    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    QVERIFY(check(client));
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    client.StartDownload();
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.size(), 1);
    QVERIFY(done.at(0).at(0).toBool());
    QCOMPARE(done.at(0).at(1).toString(), finalPath);
    // The check uses POST only, so GETs count package fetches alone.
    QCOMPARE(f.countRequests("GET"), gets);
    QCOMPARE(readFile(finalPath),
             gets ? f.emulator.config().packageData : QByteArray("an earlier download"));
}

void TstCloudClient::untrustedDownloadServer()
{
    CloudFixture f;
    QVERIFY(f.start());
    // A second emulator whose certificate the test CA does not vouch for. Only the package URL
    // points at it.
    CloudEmulator untrusted;
    QVERIFY(untrusted.start(dataFile("cloud-untrusted.pem"), dataFile("cloud-untrusted.key")));
    untrusted.config().packageData = packageBytes(8192);
    f.emulator.config().offeredUrl = untrusted.packageUrl(QStringLiteral("pkg.zip"));
    LogCapture log;

    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    QVERIFY(check(client));
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    client.StartDownload();
    QVERIFY(done.wait(kWaitMs));
    QVERIFY(!done.at(0).at(0).toBool());
    QCOMPARE(client.GetUpgradeBean().nStatus, 14);
    // No request is recorded because the TLS handshake fails before any request is sent.
    QVERIFY(untrusted.requests().isEmpty());
    QVERIFY(log.countStartingWith(QStringLiteral("TLS error:")) > 0);
    QVERIFY(log.countStartingWith(QStringLiteral("Download Reply Error, errorCode: ")) > 0);
}

void TstCloudClient::plainHttpRefused_data()
{
    QTest::addColumn<bool>("viaRedirect");
    QTest::newRow("http package url") << false;
    QTest::newRow("https redirected to http") << true;
}

// The package is never fetched in clear text, neither where the service
// points nor where a redirect leads.
void TstCloudClient::plainHttpRefused()
{
    // Builds that allow insecure TLS are built to accept plain http, so the test does not apply to
    // them.
    if (cloudconfig::kInsecureTls)
        QSKIP("this build allows plain http");
    QFETCH(bool, viaRedirect);
    CloudFixture f;
    QVERIFY(f.start());
    const QString https = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    f.emulator.config().packageData = packageBytes(4096);
    f.emulator.config().redirects = viaRedirect ? 1 : 0;
    f.emulator.config().redirectToHttp = viaRedirect;
    // One row offers an http URL directly. The other offers https, and the emulator redirects once
    // to http.
    f.emulator.config().offeredUrl =
        viaRedirect ? https
                    : QString(https).replace(QLatin1String("https:"), QLatin1String("http:"));
    LogCapture log;

    Downloader d(f);
    QVERIFY(d.checkThenDownload());
    QCOMPARE(d.done.size(), 1);
    QVERIFY(!d.done.at(0).at(0).toBool());
    // Exactly one refusal is logged, naming the http URL whether it came from the offer or a
    // redirect.
    QVERIFY2(log.countStartingWith(QStringLiteral("slotDownload refused url   \"http://")) == 1,
             qPrintable(log.texts().join('\n')));
    // Only the https request of the redirect reached a server.
    QCOMPARE(f.countRequests("GET"), viaRedirect ? 1 : 0);
    // No package file is created when the fetch is refused.
    QVERIFY(!QFile::exists(f.bag() + QStringLiteral("/2.0.0")));
}

void TstCloudClient::checksAtOnceShareOneHandshake_data()
{
    QTest::addColumn<int>("checks");
    QTest::addColumn<bool>("withDownload");
    QTest::newRow("two checks") << 2 << false;
    QTest::newRow("three checks") << 3 << false;
    QTest::newRow("checks and a download") << 2 << true;
}

// Several notifications of one plug-in ask for checks in the same moment:
// one handshake and one version request go on the wire, and all of them end
// with its outcome.
void TstCloudClient::checksAtOnceShareOneHandshake()
{
    QFETCH(int, checks);
    QFETCH(bool, withDownload);
    CloudFixture f;
    QVERIFY(f.start());
    f.offer(4096);
    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    QSignalSpy finished(&client, &COnlineUpgrade::sigCheckUpdateFinish);
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    // The calls come back to back before the event loop runs, so all the checks are pending at
    // once.
    for (int i = 0; i < checks; ++i)
        client.CheckUpdate(QStringLiteral("1.0.0"));
    // Queued behind the pending checks, it must wait for their shared outcome.
    if (withDownload)
        client.StartDownload();
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(finished.at(0).at(0).toString(), f.emulator.config().offeredUrl);
    if (withDownload) {
        QVERIFY(done.wait(kWaitMs));
        QVERIFY(done.at(0).at(0).toBool());
    }
    QCOMPARE(client.GetUpgradeBean().nStatus, withDownload ? 13 : 10);
    // Only POSTs are kept, so a package GET in the download row does not change the list.
    QList<QByteArray> paths;
    for (const CloudEmulator::Request &request : f.emulator.requests())
        if (request.method == "POST")
            paths << request.path;
    // One handshake (two token posts) and one version query, however many checks were asked for.
    QCOMPARE(paths, QList<QByteArray>({kTokenPath, kTokenPath, kVersionPath}));
    QCOMPARE(f.emulator.refusedSignatures(), 0);

    // Nothing of the joined checks is still under way: the next check is one
    // version request with the same token and one outcome.
    f.emulator.clearRequests();
    QVERIFY(check(client));
    // The joined checks emitted one finish between them; the new check makes it two.
    QCOMPARE(finished.size(), 2);
    // The token from the shared handshake is reused: only the version query is sent.
    QCOMPARE(f.emulator.requests().size(), 1);
    QCOMPARE(client.GetUpgradeBean().nStatus, 10);
    // The next check starts no second download.
    QCOMPARE(done.size(), withDownload ? 1 : 0);
}

// A signed body is good for one nonce: after the answer step failed, the next
// check starts with a fresh challenge instead of re-sending the spent body.
void TstCloudClient::failedArmedExchangeThenGoodCheck()
{
    CloudFixture f;
    QVERIFY(f.start());
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    // The signed answer fails with 500, so no token is stored.
    f.emulator.config().answerStatus = 500;
    COnlineUpgrade client;
    QVERIFY(check(client));
    QCOMPARE(client.GetUpgradeBean().nStatus, 11);
    // Challenge and answer only; the version query is never sent.
    QCOMPARE(f.emulator.requests().size(), 2);

    f.emulator.config().answerStatus = 200;
    f.emulator.clearRequests();
    // The first round does a full handshake and a version query (3 requests). The second reuses
    // the token (1), which gives the 4 below.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(check(client));
        QCOMPARE(client.GetUpgradeBean().nStatus, 10);
        QCOMPARE(client.GetUpgradeBean().strUrl, f.emulator.config().offeredUrl);
    }
    const QList<CloudEmulator::Request> requests = f.emulator.requests();
    QCOMPARE(requests.size(), 4); // challenge, answer, version, version
    // The first request after the failure is a new empty challenge, not the spent signed body.
    QCOMPARE(requests[0].body, QByteArray("{\n}\n"));
    QCOMPARE(f.emulator.refusedSignatures(), 0);
}

// A token the service no longer takes fails one check; the next one fetches
// a new token instead of failing until the old one expires.
void TstCloudClient::refusedTokenDropped()
{
    CloudFixture f;
    QVERIFY(f.start());
    f.emulator.config().offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    COnlineUpgrade client;
    QVERIFY(check(client));
    QCOMPARE(client.GetUpgradeBean().nStatus, 10);

    // The emulator now refuses the token the client holds.
    f.emulator.revokeTokens();
    f.emulator.clearRequests();
    QVERIFY(check(client));
    QCOMPARE(client.GetUpgradeBean().nStatus, 11);
    // One version request with the old token, refused, fails the check.
    QCOMPARE(f.emulator.requests().size(), 1);

    f.emulator.clearRequests();
    QVERIFY(check(client));
    QCOMPARE(client.GetUpgradeBean().nStatus, 10);
    // The next check starts with a new handshake: challenge, answer, version.
    QCOMPARE(f.emulator.requests().size(), 3);
    QCOMPARE(f.emulator.requests().first().path, kTokenPath);
}

void TstCloudClient::failedDownloadCheckStartsNothingLater_data()
{
    QTest::addColumn<bool>("noNonce");
    QTest::addColumn<int>("versionStatus");
    QTest::addColumn<bool>("offer");
    // The three rows break the check that StartDownload runs in three ways: at the token step, at
    // the version step, or with no offer.
    QTest::newRow("token step fails") << true << 200 << true;
    QTest::newRow("version step fails") << false << 500 << true;
    QTest::newRow("nothing offered any more") << false << 200 << false;
}

// "Start upgrade" whose check fails ends that download as failed, once; a
// later check (a hot-plug, the check button) never starts a download.
void TstCloudClient::failedDownloadCheckStartsNothingLater()
{
    QFETCH(bool, noNonce);
    QFETCH(int, versionStatus);
    QFETCH(bool, offer);
    CloudFixture f;
    QVERIFY(f.start());
    f.offer(4096);
    if (noNonce)
        f.emulator.config().tokenLifetimeSeconds = -1; // every check does the handshake
    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    // A good first check gives the client an offer before anything is broken.
    QVERIFY(check(client));

    // These settings affect only the check that StartDownload runs.
    f.emulator.config().challengeWithoutNonce = noNonce;
    f.emulator.config().versionStatus = versionStatus;
    if (!offer)
        f.emulator.config().offeredUrl.clear();
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    client.StartDownload();
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.size(), 1);
    // That download is reported once, as failed.
    QVERIFY(!done.at(0).at(0).toBool());

    // Restores the default config and offers the package again, so the next check succeeds.
    f.emulator.config() = CloudEmulator::Config();
    f.offer(4096);
    QVERIFY(check(client));
    QCOMPARE(client.GetUpgradeBean().nStatus, 10);
    QCOMPARE(done.size(), 1);
    // No GET means the good check did not start the download that had failed.
    QCOMPARE(f.countRequests("GET"), 0);
    // No temporary or final file was left either.
    QCOMPARE(filesBelow(f.bag()), QStringList());
}

void TstCloudClient::checkDuringDownload_data()
{
    QTest::addColumn<QString>("otherVersion");
    QTest::addColumn<QString>("otherMd5");
    QTest::addColumn<int>("versionStatus");
    // The check during the download offers another version and a checksum the package cannot
    // match.
    QTest::newRow("another version and md5") << "9.9.9"
                                             << "00000000000000000000000000000000" << 200;
    // The other row fails the check in the middle of the download instead.
    QTest::newRow("failed check") << "9.9.9" << QString() << 500;
}

// A check that ends while a download runs changes nothing of it: the package
// is checked against, named after and recorded with the offer it started from.
void TstCloudClient::checkDuringDownload()
{
    QFETCH(QString, otherVersion);
    QFETCH(QString, otherMd5);
    QFETCH(int, versionStatus);
    CloudFixture f;
    QVERIFY(f.start());
    CloudEmulator::Config &config = f.emulator.config();
    config.offeredUrl = f.emulator.packageUrl(QStringLiteral("pkg.zip"));
    config.packageData = packageBytes(200 * 1024);
    config.sendMd5 = true;
    // The emulator holds the transfer at half, so a check can run and end while it is open.
    config.stallAtPercent = 50;
    COnlineUpgrade client;
    client.setDownloadDir(f.bag());
    QVERIFY(check(client));
    QSignalSpy progress(&client, &COnlineUpgrade::sigDownloadProgress);
    QSignalSpy done(&client, &COnlineUpgrade::sigDownloadFinish);
    client.StartDownload();
    // Waits until the client has reported exactly 50 percent, that is, the transfer has reached
    // the stall.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == 50,
                             kWaitMs);

    // Changes the offer only after the download has started from the first one.
    config.offeredVersion = otherVersion;
    config.md5Override = otherMd5;
    config.versionStatus = versionStatus;
    QVERIFY(check(client));
    // The bean shows the new check's outcome, but the download keeps what it started from.
    QCOMPARE(client.GetUpgradeBean().nStatus, versionStatus == 200 ? 10 : 11);
    f.emulator.releaseStall();
    QVERIFY(done.wait(kWaitMs));
    QCOMPARE(done.size(), 1);
    QVERIFY(done.at(0).at(0).toBool());
    // Named after the first offer's version, not 9.9.9, and checked against its checksum, since
    // the overridden one would fail.
    QCOMPARE(done.at(0).at(1).toString(), f.bag() + QStringLiteral("/2.0.0"));
    QCOMPARE(readFile(done.at(0).at(1).toString()), config.packageData);
    // The recorded download version is the first offer's too.
    QCOMPARE(client.downloadVersion(), QStringLiteral("2.0.0"));
}

// A stalled download ends, reported once: the transfer is aborted, what
// arrived is removed, and nothing is reported or kept when the server
// would have gone on.
void TstCloudClient::stallEndsDownload()
{
    timescale::watchdogDivisor() = 30; // stall check every second
    CloudFixture f;
    QVERIFY(f.start());
    f.offer(200 * 1024);
    f.emulator.config().stallAtPercent = 50;
    LogCapture log;

    Downloader d(f);
    // True because the watchdog ends the stalled download; the result below is a failure.
    QVERIFY(d.checkThenDownload());
    QCOMPARE(d.done.size(), 1);
    QVERIFY(!d.done.at(0).at(0).toBool());
    QCOMPARE(d.client.GetUpgradeBean().nStatus, 14);
    // Exactly one stall line, so the stall is reported once.
    QVERIFY(log.countStartingWith(QStringLiteral("download made no progress at")) == 1);
    // The partial temporary file is removed when the stall ends the download.
    QCOMPARE(filesBelow(f.bag()), QStringList());

    // The server may now send the rest, but the transfer was aborted, so none of it may be
    // reported or kept.
    f.emulator.releaseStall();
    QTest::qWait(timescale::watchdogMs(3 * 30000)); // three more stall periods
    // Still a single report and an empty folder after three more periods.
    QCOMPARE(d.done.size(), 1);
    QCOMPARE(filesBelow(f.bag()), QStringList());
}

void TstCloudClient::destroyedDuringDownload()
{
    CloudFixture f;
    QVERIFY(f.start());
    f.offer(64 * 1024);
    f.emulator.config().stallAtPercent = 50;
    // Made on the heap so it can be deleted while its transfer is held open.
    auto *client = new COnlineUpgrade;
    client->setDownloadDir(f.bag());
    QVERIFY(check(*client));
    QSignalSpy progress(client, &COnlineUpgrade::sigDownloadProgress);
    client->StartDownload();
    // Waits until the transfer is held at the stall before deleting the client.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == 50,
                             kWaitMs);
    // The client is deleted in the middle of the transfer; the test asserts nothing afterwards, so
    // passing means nothing failed or crashed.
    delete client;
    // Released after the delete so the server sends the rest to a client that no longer exists.
    f.emulator.releaseStall();
    QTest::qWait(200); // late network events find nothing to deliver to
}

// A QCoreApplication without a GUI is enough for these network and file tests.
QTEST_GUILESS_MAIN(TstCloudClient)
#include "tst_cloudclient.moc"
