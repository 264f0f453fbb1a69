/*
 * Holds plain value types for a geodetic and an earth-centred position, and an ellipsoid class
 * that converts between them and solves distance and azimuth problems. A caller picks the
 * ellipsoid at construction or through the setters, then passes positions by const reference;
 * positions and azimuths come back through reference or pointer parameters, distances mostly as
 * return values. The overloads taking mixed position types spare the caller the conversion. The
 * free function at the end covers the plain WGS 84 case, and its int is wide enough: half the
 * equator is about 2,003,750,834 cm, below the 32-bit limit of 2,147,483,647.
 */
#pragma once

// One reference ellipsoid and the geodetic problems on it (Vincenty's direct and inverse
// iterations, geodetic/earth-centred conversions, chords). Angles in degrees, lengths in
// metres.

// A geodetic position: latitude (north positive), longitude (east positive), height above
// the ellipsoid.
class CPolarCoordinate
{
public:
    CPolarCoordinate() = default;
    // The argument order is latitude, longitude, height. All three are doubles, so swapped
    // arguments compile without a warning.
    CPolarCoordinate(double dLatitude, double dLongitude, double dHeight)
        : m_dLatitude(dLatitude), m_dLongitude(dLongitude), m_dHeight(dHeight)
    {}
    // Zeroes the fields at the end of life. Declaring the destructor and the copy operations means
    // no move operations are generated, so a temporary is copied, which costs the same for three
    // doubles.
    virtual ~CPolarCoordinate() { set(0.0, 0.0, 0.0); }
    CPolarCoordinate(const CPolarCoordinate &) = default;
    CPolarCoordinate &operator=(const CPolarCoordinate &) = default;

    double getLatitude() const { return m_dLatitude; }
    double getLongitude() const { return m_dLongitude; }
    double getHeight() const { return m_dHeight; }
    // The setters store the value unchecked and unwrapped: a longitude of 190 stays 190 and does
    // not become -170.
    void setLatitude(double dValue) { m_dLatitude = dValue; }
    void setLongitude(double dValue) { m_dLongitude = dValue; }
    void setHeight(double dValue) { m_dHeight = dValue; }
    void set(double dLatitude, double dLongitude, double dHeight)
    {
        m_dLatitude = dLatitude;
        m_dLongitude = dLongitude;
        m_dHeight = dHeight;
    }

private:
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
    double m_dHeight = 0.0;
};

// An earth-centred Cartesian position.
class CEarthCoordinate
{
public:
    CEarthCoordinate() = default;
    // Not explicit, so a braced list of three numbers converts to a position wherever one is
    // expected; the same holds for the polar type.
    CEarthCoordinate(double dX, double dY, double dZ) : m_dX(dX), m_dY(dY), m_dZ(dZ) {}
    virtual ~CEarthCoordinate() { set(0.0, 0.0, 0.0); }
    CEarthCoordinate(const CEarthCoordinate &) = default;
    CEarthCoordinate &operator=(const CEarthCoordinate &) = default;

    double getX() const { return m_dX; }
    double getY() const { return m_dY; }
    double getZ() const { return m_dZ; }
    void setX(double dValue) { m_dX = dValue; }
    void setY(double dValue) { m_dY = dValue; }
    void setZ(double dValue) { m_dZ = dValue; }
    void set(double dX, double dY, double dZ)
    {
        m_dX = dX;
        m_dY = dY;
        m_dZ = dZ;
    }

private:
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dZ = 0.0;
};

// The overloaded virtual methods need care in a derived class: overriding one overload of chord,
// inverse or distanceToLine hides the others of that name unless a using declaration brings them
// back.
class CEarth
{
public:
    // Index 1..25 picks an ellipsoid of the fixed table (25 is WGS 84, 12 GRS 80, 1 a
    // sphere); 0 or anything else leaves an all-zero ellipsoid.
    enum { NumEllipsoids = 26, CustomEllipsoid = 26, Wgs84 = 25 };

    // Explicit, so that a plain int passed where an ellipsoid is expected is an error and does not
    // quietly build one from a table index.
    explicit CEarth(int nEllipsoid = Wgs84);
    virtual ~CEarth();
    CEarth(const CEarth &) = default;
    CEarth &operator=(const CEarth &) = default;

    // The direct family is not const, unlike the inverse, chord and conversion methods, so it
    // cannot be called through a const CEarth.
    virtual double directFromSlantRange(const CPolarCoordinate &oStart, double dSlantRange,
                                        double dAzimuth, CPolarCoordinate &oDest,
                                        double dDestHeight);
    virtual double direct(const CPolarCoordinate &oStart, double dDistance, double dAzimuth,
                          CPolarCoordinate &oDest);
    virtual void directToCartesian(const CPolarCoordinate &oStart, double dDistance,
                                   double dAzimuth, CEarthCoordinate &oDest);
    virtual void directFromCartesian(const CEarthCoordinate &oStart, double dDistance,
                                     double dAzimuth, CPolarCoordinate &oDest);
    virtual void directCartesian(const CEarthCoordinate &oStart, double dDistance, double dAzimuth,
                                 CEarthCoordinate &oDest);
    virtual void geodeticToCartesian(const CPolarCoordinate &oPos, CEarthCoordinate &oOut) const;
    virtual void cartesianToGeodetic(const CEarthCoordinate &oPos, CPolarCoordinate &oOut) const;
    virtual double horizonDistance(const CPolarCoordinate &oPos) const;
    virtual double horizonDistance(const CEarthCoordinate &oPos) const;
    virtual double semiMajorAxis() const { return m_dA; }
    virtual double semiMinorAxis() const { return m_dB; }
    virtual double distanceToLine(const CEarthCoordinate &oP1, const CEarthCoordinate &oP2,
                                  const CEarthCoordinate &oP3) const;
    virtual double distanceToLine(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2,
                                  const CPolarCoordinate &oP3) const;
    virtual double chord(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2) const;
    virtual double chord(const CEarthCoordinate &oP1, const CPolarCoordinate &oP2) const;
    virtual double chord(const CPolarCoordinate &oP1, const CEarthCoordinate &oP2) const;
    virtual double cartesianDistance(const CEarthCoordinate &oP1,
                                     const CEarthCoordinate &oP2) const;
    virtual double cartesianDistance(const CPolarCoordinate &oP1,
                                     const CPolarCoordinate &oP2) const;
    virtual double inverse(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2,
                           double *pdAzimuth, double *pdBackAzimuth) const;
    virtual double inverse(const CPolarCoordinate &oP1, const CEarthCoordinate &oP2,
                           double *pdAzimuth, double *pdBackAzimuth) const;
    virtual double inverse(const CEarthCoordinate &oP1, const CPolarCoordinate &oP2,
                           double *pdAzimuth, double *pdBackAzimuth) const;
    virtual double inverse(const CEarthCoordinate &oP1, const CEarthCoordinate &oP2,
                           double *pdAzimuth, double *pdBackAzimuth) const;
    virtual double setEllipsoid(int nEllipsoid);
    virtual void setAxes(double dA, double dB);
    virtual double setAxisAndFlattening(double dA, double dF);

    // These three are not virtual and return the stored fields, so a subclass that overrides
    // semiMajorAxis or semiMinorAxis does not change what they report.
    double flattening() const { return m_dF; }
    double eccentricitySquared() const { return m_dE2; }
    int ellipsoid() const { return m_nEllipsoid; }

private:
    void clear();

    // The axes, flattening and squared eccentricity describe one shape and have to change
    // together. For WGS 84, a = 6378137 m and f = 1/298.257223563 give b = a(1 - f) = 6356752.314
    // m and e2 = f(2 - f) = 0.00669438.
    double m_dB = 0.0;
    double m_dA = 0.0;
    double m_dF = 0.0;
    double m_dE2 = 0.0;
    int m_nEllipsoid = 0;
    double m_dThreshold = 0.0;
};

// Distance (whole centimetres, rounded down) and the azimuth at the first position between
// two WGS 84 positions given in degrees.
void calcWgs84DistanceAndHeading(double dLat1, double dLon1, double dLat2, double dLon2,
                                 int &nDistanceCm, float &fHeading);
