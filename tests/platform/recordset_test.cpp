#include <gtest/gtest.h>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Recordset.h"
#include "platform/SqliteConnection.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

std::vector<FieldInfo> SessionFields() {
    FieldInfo id, from, place;
    id.name = "IdcorsoWeb";
    id.type = Variant::Type::Int64;
    from.name = "DataDal";
    from.type = Variant::Type::Date;
    place.name = "Ritrovo";
    place.type = Variant::Type::Text;
    place.size = 50;
    return {id, from, place};
}

TEST(Recordset, ClosedRecordsetRefusesEveryUse) {
    Recordset rs;
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_THROW(rs.RecordCount(), Error);
    EXPECT_THROW(rs.MoveFirst(), Error);
    EXPECT_THROW(rs.Field("x"), Error);
}

TEST(Recordset, InMemoryRowsAreAddedFoundByNameAndSorted) {
    Recordset rs = Recordset::InMemory(SessionFields());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.MoveFirst(), Error);
    rs.AddNew({"IdcorsoWeb", "DATADAL", "ritrovo"},
              {Variant(int64_t{7}), Variant::Date(DateSerial(2025, 2, 3)), Variant("Piazza")});
    rs.AddNew();
    rs.SetField("idcorsoweb", Variant(int64_t{7}));
    rs.SetField("DataDal", Variant::Date(DateSerial(2025, 1, 27)));
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_TRUE(rs["Ritrovo"].isNull());  // a field never set is null
    rs.Sort("DataDal");
    EXPECT_EQ(rs["DataDal"].toDate(), DateSerial(2025, 1, 27));
    rs.MoveNext();
    EXPECT_EQ(rs["RITROVO"].toText(), "Piazza");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.Field("Ritrovo"), Error);  // no current row past the end
    EXPECT_THROW(rs.MoveNext(), Error);
    EXPECT_THROW(rs.Field("NoSuchField"), Error);
}

TEST(Recordset, MovingAwaySavesAPendingChange) {
    Recordset rs = Recordset::InMemory(SessionFields());
    rs.AddNew({"Ritrovo"}, {Variant("a")});
    rs.AddNew({"Ritrovo"}, {Variant("b")});
    rs.MoveFirst();
    rs.SetField("Ritrovo", Variant("changed"));
    rs.MoveLast();
    rs.MoveFirst();
    EXPECT_EQ(rs["Ritrovo"].toText(), "changed");
    rs.SetField("Ritrovo", Variant("dropped"));
    rs.CancelUpdate();
    EXPECT_EQ(rs["Ritrovo"].toText(), "changed");
}

TEST(Recordset, WholeRowsAreAddedInFieldOrder) {
    Recordset rs = Recordset::InMemory(SessionFields());
    rs.AddRow({Variant(int64_t{7}), Variant::Date(DateSerial(2025, 2, 3)), Variant("Piazza")});
    rs.AddRow({Variant(int64_t{8}), Variant::Null(), Variant("Funivia")});
    EXPECT_THROW(rs.AddRow({Variant(int64_t{9})}), Error);  // one value per field
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs["ritrovo"].toText(), "Funivia");  // the added row is the current one
    rs.MoveFirst();
    EXPECT_EQ(rs["IdcorsoWeb"].toInt64(), 7);
    EXPECT_EQ(rs.FieldAt(1).toDate(), DateSerial(2025, 2, 3));
    EXPECT_THROW(rs.FieldAt(3), Error);
    EXPECT_THROW(Recordset().AddRow({}), Error);
}

TEST(Recordset, CountsFollowDeletesAndRowsCanBeTakenOut) {
    test::TempDir dir;
    SqliteConnection db(dir / "t.db", SqliteConnection::Mode::CreateIfMissing);
    db.ExecuteScript("CREATE TABLE T (Id INTEGER PRIMARY KEY, Nome TEXT);"
                     "INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    Recordset rs = db.QueryNative("SELECT Id, Nome, Id FROM T ORDER BY Id", false);
    rs.MoveFirst();
    rs.MoveNext();
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.MoveNext();
    EXPECT_EQ(rs.FieldAt(2).toLong(), 3);  // two fields named Id: by place
    EXPECT_EQ(rs.Clone().RecordCount(), 2);
    // Another recordset with the same fields and rows of its own, read-only.
    Recordset copy = Recordset::WithFieldsOf(rs, {{Variant(int32_t{9}), Variant("z"), Variant(int32_t{9})}});
    EXPECT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy["NOME"].toText(), "z");
    EXPECT_FALSE(copy.IsUpdatable());
    EXPECT_THROW(Recordset::WithFieldsOf(rs, {{Variant("short")}}), Error);
    std::vector<Row> rows = rs.TakeRows();
    ASSERT_EQ(rows.size(), 2u);  // the deleted row left out
    EXPECT_EQ(rows[1][1].toText(), "c");
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_THROW(rs.TakeRows(), Error);
}

class SqliteRecordset : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<SqliteConnection>(dir / "t.db", SqliteConnection::Mode::CreateIfMissing);
        db->ExecuteScript(
            "CREATE TABLE Corsi (IdCorso INTEGER PRIMARY KEY, Descrizione TEXT COLLATE NOCASE, Attivo BIT DEFAULT 0,"
            " Inizio DATE, Dalle TIME, Prezzo REAL);"
            "CREATE TABLE Righe (IdRiga INTEGER PRIMARY KEY, IdCorso INTEGER, Data DATE, PrimoGiorno BIT DEFAULT 0);"
            "CREATE TABLE Nokey (a INTEGER, b TEXT);"
            "INSERT INTO Corsi VALUES (1, 'Sci', -1, '2025-01-31', '09:00:00', 12.5), (2, 'Snow', 0, NULL, NULL, NULL);"
            "INSERT INTO Righe VALUES (10, 1, '2025-02-01', 0), (11, 1, '2025-02-02', 0);"
            "INSERT INTO Nokey VALUES (1, 'x'), (1, 'y');");
    }
    test::TempDir dir;
    std::unique_ptr<SqliteConnection> db;
};

TEST_F(SqliteRecordset, ValuesComeBackWithTheirKinds) {
    Recordset rs = db->QueryNative("SELECT * FROM Corsi ORDER BY IdCorso", true);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs["Attivo"].type(), Variant::Type::Bool);
    EXPECT_TRUE(rs["Attivo"].toBool());
    EXPECT_EQ(rs["Attivo"].toLong(), -1);
    EXPECT_TRUE(rs["Inizio"].isDate());
    EXPECT_EQ(rs["Inizio"].toDate(), DateSerial(2025, 1, 31));
    EXPECT_EQ(rs["Dalle"].toDate(), TimeSerial(9, 0, 0));
    EXPECT_EQ(rs["Prezzo"].toDouble(), 12.5);
    rs.MoveNext();
    EXPECT_TRUE(rs["Inizio"].isNull());
    // A computed column with the shape of a date reads as a date.
    Recordset first = db->QueryNative("SELECT Min(Data) AS Primo, Max(IdRiga) AS M FROM Righe", true);
    EXPECT_TRUE(first["Primo"].isDate());
    EXPECT_EQ(first["M"].toLong(), 11);
}

TEST_F(SqliteRecordset, ReadOnlyRefusesChanges) {
    Recordset rs = db->QueryNative("SELECT * FROM Corsi", true);
    EXPECT_THROW(rs.SetField("Descrizione", Variant("x")), Error);
}

TEST_F(SqliteRecordset, UpdateIsWrittenBackToTheRow) {
    Recordset rs = db->QueryNative("SELECT * FROM Corsi WHERE IdCorso = 2", false);
    rs.Update({"Descrizione", "Attivo", "Inizio", "Dalle", "Prezzo"},
              {Variant("Snowboard"), Variant(true), Variant::Date(DateSerial(2025, 3, 1)),
               Variant::Date(TimeSerial(14, 30, 0)), Variant(40.95)});
    Recordset back = db->QueryNative(
        "SELECT Descrizione, Attivo, typeof(Attivo) AS t, Inizio, Dalle, Prezzo FROM Corsi WHERE IdCorso = 2", true);
    EXPECT_EQ(back["Descrizione"].toText(), "Snowboard");
    EXPECT_EQ(back["Attivo"].toLong(), -1);
    EXPECT_EQ(back["t"].toText(), "integer");
    EXPECT_EQ(back["Inizio"].toDate(), DateSerial(2025, 3, 1));
    Recordset raw = db->QueryNative("SELECT CAST(Inizio AS TEXT) AS i, CAST(Dalle AS TEXT) AS d FROM Corsi WHERE IdCorso = 2", true);
    EXPECT_EQ(raw["i"].toText(), "2025-03-01");  // storage convention kept
    EXPECT_EQ(raw["d"].toText(), "14:30:00");
    EXPECT_EQ(back["Prezzo"].toDouble(), 40.95);
    // The other row is untouched.
    Recordset other = db->QueryNative("SELECT Descrizione FROM Corsi WHERE IdCorso = 1", true);
    EXPECT_EQ(other["Descrizione"].toText(), "Sci");
}

TEST_F(SqliteRecordset, JoinRowsAreUpdatedThroughTheTableTheColumnComesFrom) {
    Recordset rs = db->QueryNative(
        "SELECT Corsi.Descrizione, Righe.Data, Righe.PrimoGiorno, Righe.IdRiga FROM Righe INNER JOIN Corsi ON "
        "Righe.IdCorso = Corsi.IdCorso ORDER BY Righe.Data",
        false);
    rs.MoveLast();
    rs.SetField("PrimoGiorno", Variant(true));
    rs.MoveFirst();  // moving away saves
    Recordset back = db->QueryNative("SELECT IdRiga, PrimoGiorno FROM Righe ORDER BY IdRiga", true);
    EXPECT_FALSE(back["PrimoGiorno"].toBool());
    back.MoveNext();
    EXPECT_TRUE(back["PrimoGiorno"].toBool());
}

TEST_F(SqliteRecordset, RowsWithoutKeyAreFoundByTheirValues) {
    Recordset rs = db->QueryNative("SELECT * FROM Nokey ORDER BY b", false);
    rs.MoveLast();
    rs.Update({"b"}, {Variant("z")});
    Recordset back = db->QueryNative("SELECT b FROM Nokey ORDER BY b", true);
    EXPECT_EQ(back["b"].toText(), "x");
    back.MoveNext();
    EXPECT_EQ(back["b"].toText(), "z");
}

TEST_F(SqliteRecordset, AChangedRowThatIsGoneFailsTheUpdate) {
    Recordset rs = db->QueryNative("SELECT * FROM Nokey WHERE b = 'x'", false);
    db->ExecuteNative("UPDATE Nokey SET b = 'w' WHERE b = 'x'");
    EXPECT_THROW(rs.Update({"a"}, {Variant(int32_t{5})}), Error);
    rs.CancelUpdate();
}

TEST_F(SqliteRecordset, AddNewInsertsAndReadsBackTheKey) {
    Recordset rs = db->QueryNative("SELECT * FROM Corsi WHERE 1 = 0", false);
    rs.AddNew({"Descrizione", "Prezzo"}, {Variant("Telemark"), Variant(3.0)});
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["IdCorso"].toLong(), 3);
    EXPECT_FALSE(rs["Attivo"].toBool());  // the column's default
    Recordset back = db->QueryNative("SELECT count(*) AS n FROM Corsi", true);
    EXPECT_EQ(back["n"].toLong(), 3);
}

TEST_F(SqliteRecordset, DeleteRemovesTheRow) {
    Recordset rs = db->QueryNative("SELECT * FROM Righe ORDER BY IdRiga", false);
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(rs["IdRiga"].toLong(), 11);
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(db->QueryNative("SELECT count(*) AS n FROM Righe", true)["n"].toLong(), 1);
}

TEST_F(SqliteRecordset, ComputedColumnsCannotBeWritten) {
    Recordset rs = db->QueryNative("SELECT IdCorso, Prezzo * 2 AS Doppio FROM Corsi", false);
    EXPECT_THROW(rs.Update({"Doppio"}, {Variant(1.0)}), Error);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(Recordset, InMemoryRecordsetsShareTheFieldsOfAShape) {
    const Recordset shape = Recordset::InMemory(SessionFields());
    Recordset a = Recordset::InMemory(shape), b = Recordset::InMemory(shape);
    a.AddRow({Variant(int64_t{1}), Variant::Null(), Variant("a")});
    EXPECT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(b.RecordCount(), 0);  // rows of their own
    EXPECT_TRUE(b.IsUpdatable());
    b.AddNew({"ritrovo"}, {Variant("b")});
    EXPECT_EQ(b["RITROVO"].toText(), "b");
    EXPECT_EQ(shape.RecordCount(), 0);
    EXPECT_THROW(Recordset::InMemory(Recordset()), Error);
}

}  // namespace
}  // namespace tw
