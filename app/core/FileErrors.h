#pragma once
// Why a file could not be opened, read or written, in German: the toolkit
// reports the system's reason in English ("Not a directory").

#include <QFileDevice>
#include <QString>

QString FileErrorReason(const QFileDevice& file);
