-- The account sets of the company, one row each.
CREATE TABLE Zembric (
    dbname VARCHAR(20) NOT NULL PRIMARY KEY,
    fullname VARCHAR(40),
    SoftFlag VARCHAR(20),
    CompanyCode VARCHAR(20)
);
