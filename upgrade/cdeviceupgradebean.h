#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The record of an online check and of an upgrade-history entry; copied whole
// between the cloud client, the online dialog and the main page.
struct CDeviceUpgradeBean {
    QString strNewVersion; // offered version; the "new version" of a history entry
    QString strUrl;        // offered package URL; empty when none is offered
    qint64 lProgress = 0;  // download progress in percent
    QString strCurVersion; // camera version before the upgrade
    qint32 nStatus = 0;    // see the status codes below
    QString strDevName;    // device name, for the history
    QString strDate;       // date and time text, for the history

    // nStatus: set by the cloud client; the history records 0 or 1.
    enum Status : qint32 {
        UpgradeSucceeded = 0,
        UpgradeFailed = 1,
        CheckSucceeded = 10,
        CheckFailed = 11,
        Downloading = 12,
        DownloadFinished = 13,
        DownloadFailed = 14,
    };
};

Q_DECLARE_METATYPE(CDeviceUpgradeBean)
