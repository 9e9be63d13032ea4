"""What every section uses: the settings, the build, the X session, starting
the measured programs, their data folders, the figures and the tables."""
