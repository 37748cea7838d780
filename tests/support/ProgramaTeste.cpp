/*
 * Gives a test its own program folder and puts the environment back afterwards. The constructor
 * points VEKOFFLINE_HOME at a temporary folder and copies the database named by VEK_TEMPLATE_DB
 * into it. The variable belongs to the whole process, so objects that overlap must be destroyed in
 * reverse order of creation.
 */
#include "ProgramaTeste.h"
#include "core/VEKLibDB.h"
#include "platform/db/AmbienteFirebird.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

QString modeloPastaTeste() { return QDir::tempPath() + QStringLiteral("/Área de Trabalho joão-XXXXXX"); }

void preparaMotorTestes()
{
    static QTemporaryDir raiz(modeloPastaTeste());
    vek::db::configuraFirebird(raiz.path());
}

ProgramaTeste::ProgramaTeste() : m_homeAnterior(qgetenv("VEKOFFLINE_HOME"))
{
    if (!m_pasta.isValid())
        throw std::runtime_error("pasta temporária");
    qputenv("VEKOFFLINE_HOME", QFile::encodeName(m_pasta.path()));
    const QString modelo = qEnvironmentVariable("VEK_TEMPLATE_DB");
    // QFile::copy does not create folders, so Dados must exist first.
    QDir().mkpath(QDir(pasta()).filePath("Dados"));
    if (!QFile::copy(modelo, banco()))
        throw std::runtime_error(("banco modelo ausente: " + modelo).toStdString());
    // The copy inherits the template's permissions; a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(banco(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

ProgramaTeste::~ProgramaTeste()
{
    // A variable that was unset and one that was empty both read as empty, and both end up unset.
    if (m_homeAnterior.isEmpty())
        qunsetenv("VEKOFFLINE_HOME");
    else
        qputenv("VEKOFFLINE_HOME", m_homeAnterior);
}

QString ProgramaTeste::banco() const { return QDir(pasta()).filePath("Dados/VEKOFFLINE.GDB"); }
QString ProgramaTeste::ini() const { return QDir(pasta()).filePath("VEKOFFLINE.ini"); }
QString ProgramaTeste::log() const { return QDir(pasta()).filePath("VEKOffline.log"); }

QByteArray ProgramaTeste::leArquivo(const QString &relativo) const
{
    QFile f(QDir(pasta()).filePath(relativo));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ProgramaTeste::escreveIni(const QString &ipServidor, const QString &porta, const QString &database)
{
    // The defaults are written first so that the keys set below replace them.
    GravaIniPadrao(ini(), PadroesIni{pasta(), ipServidor, QStringLiteral("1.04.01")});
    SetValoresIni(ini(), ChaveIni::SecaoParametros, ChaveIni::Porta, porta);
    if (!database.isEmpty())
        SetValoresIni(ini(), ChaveIni::SecaoCaminhoBanco, ChaveIni::Database, database);
}
